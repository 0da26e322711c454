#pragma once
// A toolbar resource: one bitmap strip with a button image per command, and the command ids in
// order (0 = separator, which takes no image).
#include <QSize>
#include <vector>

namespace plat {

struct ToolbarResource {
  int bitmapId = 0;
  QSize buttonSize{16, 15};
  std::vector<int> commands;
};

}  // namespace plat
