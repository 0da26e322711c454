#pragma once
// The live display's resources: dialog template 131 and its string-table texts (131 to 134).
// Registering again is harmless.
void RegisterTempViewResources();
