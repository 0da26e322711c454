#pragma once
// Registers the dialog templates of the production cycle (160, 161, 164 to 169). Safe to call
// more than once; each production dialog calls it when it is made.
void RegisterProductionResources();
