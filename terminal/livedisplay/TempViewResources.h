#pragma once
// The live display's resources: dialog template 131, and the string-table texts (131 to 134) of
// the warnings that only the build with the direct link shows. Registering again is harmless.
void RegisterTempViewResources();
void RegisterTempViewWarnings();
