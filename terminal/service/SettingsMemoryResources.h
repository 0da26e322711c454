#pragma once
// The dialog templates of the device settings tool and the memory tools.
void RegisterSettingsMemoryResources();
