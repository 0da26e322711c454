#pragma once
// Stand-in for the terminal's application object while it is not in the tree: the members the
// live display shares with it.
class CTarvionApp {
 public:
  int m_linkState = 0;
  int m_skipReconnect = 0;
  int m_startMessage = 0;
  int m_firmwareRelease = 0;
};

extern CTarvionApp theApp;
