/*
 * Tests how a COM name becomes a device: the number is parsed from the name, looked up in the map
 * folder, and the entry's target is then judged to be a usable port or not. The fixture supplies
 * COM3 as the one working port, and the tests add broken or unsuitable entries around it to show
 * that lookup, presence, listing and opening agree.
 */
#include "serial/PortMap.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "PortFixture.h"
#include "serial/SerialErrors.h"

using namespace plat;
using namespace serial_test;

// 0 stands for "no COM name", which is why COM0 is no port either. A final colon is accepted, but
// other trailing text, as in "COM1x", spoils the whole name.
TEST(PortMap, ParsesTheComNameSpellings) {
  struct Case {
    const char* name;
    int want;
  } cases[] = {{"COM1", 1},      {"com12", 12},    {"COM3:", 3},  {"\\\\.\\COM10", 10},
               {"\\\\.\\com2", 2}, {"COM0", 0},      {"COM", 0},    {"COMX", 0},
               {"LPT1", 0},      {"COM1x", 0},     {"/dev/ttyS0", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseComName(c.name), c.want) << c.name;
}

using PortMapTest = PortFixture;

TEST_F(PortMapTest, MapAloneDefinesThePorts) {
  // COM3 -> the pty, com7 -> a device that does not exist.
  std::filesystem::create_symlink("/dev/kelvast-no-such-device", m_mapDir + "/com7");
  EXPECT_EQ(ResolveComPort(3), m_pty->SlavePath());
  // Resolving gives the link's target even when nothing exists there; whether the device exists is
  // a separate question, answered by QueryPortPresence.
  EXPECT_EQ(ResolveComPort(7), "/dev/kelvast-no-such-device");
  EXPECT_EQ(ResolveComPort(1), "");  // the machine's own ports are not looked at
  EXPECT_EQ(QueryPortPresence(3), PortPresence::Present);
  EXPECT_EQ(QueryPortPresence(7), PortPresence::Absent);
  EXPECT_EQ(QueryPortPresence(1), PortPresence::Absent);
  EXPECT_EQ(ListComPorts(), std::vector<int>{3});
  // With 2 as the argument, COM3 falls outside the range looked at.
  EXPECT_TRUE(ListComPorts(2).empty());

  std::unique_ptr<SerialPort> port;
  // A mapped port without a device, an unmapped number and a text that is no COM name all give the
  // same error, and port stays empty.
  EXPECT_EQ(SerialPort::Open("COM7", false, port), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SerialPort::Open("COM1", false, port), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SerialPort::Open("nonsense", false, port), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(port);
}

// Entries that lead to something that opens but is no terminal are no ports: the lists show only
// the pseudo-terminal, whichever way the entry leads there (a symbolic link, the entry itself).
TEST_F(PortMapTest, OnlyTerminalsAreListed) {
  const std::string file = m_mapDir + "/settings.txt";
  std::ofstream(file) << "not a port";
  const std::string fifo = m_mapDir + "/line";
  // A plain blocking open of a FIFO waits for its other end, so a check that opened the entry that
  // way would hang here instead of answering Absent.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(file, m_mapDir + "/COM1");
  std::filesystem::create_symlink(fifo, m_mapDir + "/COM2");
  std::filesystem::create_symlink("/dev/null", m_mapDir + "/COM4");
  std::ofstream(m_mapDir + "/COM5") << "an entry that is itself a file";
  ASSERT_EQ(::mkfifo((m_mapDir + "/COM6").c_str(), 0600), 0);
  std::filesystem::create_directory(m_mapDir + "/COM7");

  EXPECT_EQ(ListComPorts(), std::vector<int>{3});
  for (int n : {1, 2, 4, 5, 6, 7}) EXPECT_EQ(QueryPortPresence(n), PortPresence::Absent) << "COM" << n;
  EXPECT_EQ(QueryPortPresence(3), PortPresence::Present);

  std::unique_ptr<SerialPort> port;
  for (const char* name : {"COM1", "COM2", "COM4", "COM5", "COM6", "COM7"}) {
    // The kinds of entry may fail with different codes, so the test asks just for an error and an
    // empty pointer.
    EXPECT_NE(SerialPort::Open(name, false, port), 0u) << name;
    EXPECT_FALSE(port) << name;
  }
}

TEST_F(PortMapTest, FolderComesFromTheEnvironment) {
  EXPECT_EQ(PortMapFolder(), m_mapDir);
  // The variable is put back at the end from this copy.
  std::string saved = m_mapDir;
  unsetenv("KELVAST_PORTS");
  setenv("XDG_CONFIG_HOME", "/tmp/kelvast-xdg", 1);
  // With KELVAST_PORTS unset, the folder is derived from XDG_CONFIG_HOME; it need not exist for
  // the path to be returned.
  EXPECT_EQ(PortMapFolder(), "/tmp/kelvast-xdg/kelvast/ports");
  setenv("KELVAST_PORTS", saved.c_str(), 1);
}
