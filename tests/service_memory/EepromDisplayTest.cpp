// The memory display against the simulated device: the dump and its checksum check, reading and
// writing one word, storing the checksum, refused input, and the ways the dialog ends.
#include <QLineEdit>
#include <QtTest/QTest>

#include "CEepromDisplayDlg.h"
#include "MemoryToolsFixture.h"
#include "protocol/MemoryChecksums.h"

namespace {

using Dlg = CEepromDisplayDlg;

class EepromDisplayTest : public MemoryToolsFixture {
 protected:
  static bool DumpDone(Dlg* d) { return !d->IsDumping() && !Caption(d, Dlg::IDC_CHECKSUM).isEmpty(); }
  static QString DumpOf(const MemoryImage& memory) {
    QString text;
    for (uint16_t v : memory) text += Hex4(v) + ' ';
    return text;
  }
  // Runs the dialog; `steps` runs once the first dump has finished.
  int Run(const std::function<void(Dlg*)>& steps) {
    WhenModal<Dlg> when([&](Dlg* d) {
      EXPECT_TRUE(WaitFor([&] { return DumpDone(d); }));
      steps(d);
    });
    Dlg dialog;
    return dialog.DoModal();
  }
};

TEST_F(EepromDisplayTest, DumpsTheWholeMemoryAndChecksWord34) {
  // Word 38 holds a code above 14000: it is shown as its 14-bit value.
  MemoryImage memory = Device().Memory();
  memory[EE_SPARE_38 / 2] = 14001;
  memory[EE_CHECKSUM_ALL / 2] = ChecksumAll(memory);
  Device().SetMemory(memory);
  QString dump, checksum;
  const int result = Run([&](Dlg* d) {
    dump = Caption(d, Dlg::IDC_DUMP);
    checksum = Caption(d, Dlg::IDC_CHECKSUM);
    EXPECT_TRUE(d->IsWindowEnabled(Dlg::IDC_WRITE));
    EXPECT_EQ(Caption(d, Dlg::IDC_EXIT), "Esci");
    Screenshot(d, "service-memory-display.png");
    Click(d, Dlg::IDC_EXIT);
  });
  EXPECT_EQ(result, -2);
  EXPECT_EQ(dump, DumpOf(memory));
  EXPECT_EQ(dump.size(), 160);
  EXPECT_TRUE(dump.contains("36B1"));
  // The resistive board's other words sum to 13283; with 14001 in word 38 that is 27284, which
  // is 10900 in 14 bits.
  EXPECT_EQ(checksum, QString("2A94"));
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(EepromDisplayTest, MismatchIsReportedAndMemoChecksumRepairsIt) {
  MemoryImage memory = Device().Memory();
  const uint16_t computed = ChecksumAll(memory);
  Device().SetWord(EE_CHECKSUM_ALL, static_cast<uint16_t>(computed ^ 1));
  Run([&](Dlg* d) {
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text,
              QString("Checksum della memoria errato: calcolato %1, memorizzato %2.").arg(computed).arg(computed ^ 1));
    EXPECT_EQ(m_boxes[0].style & plat::MB_ICONMASK, plat::MB_ICONHAND);
    Click(d, Dlg::IDC_WRITE_CHECKSUM);
    // The acknowledgement starts a new dump, which now finds the memory consistent.
    EXPECT_TRUE(WaitFor([&] { return d->IsDumping(); }));
    EXPECT_TRUE(WaitFor([&] { return DumpDone(d); }));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(Device().Word(EE_CHECKSUM_ALL), computed);
  EXPECT_EQ(m_boxes.size(), 1u);
}

// The checksum of a dump holds for the board dumped: with another board on the port it is not
// written; the box says so and the new board is dumped.
TEST_F(EepromDisplayTest, MemoChecksumGoesOnlyIntoTheBoardDumped) {
  MemoryImage other = Device().Memory();
  other[EE_LOT / 2] = 13;
  other[EE_SERIAL / 2] = 77;
  other[EE_CHECKSUM_ALL / 2] = ChecksumAll(other);
  QString checksum;
  Run([&](Dlg* d) {
    checksum = Caption(d, Dlg::IDC_CHECKSUM);
    Device().SetMemory(other);
    Click(d, Dlg::IDC_WRITE_CHECKSUM);
    EXPECT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    EXPECT_TRUE(WaitFor([&] { return DumpDone(d) && Caption(d, Dlg::IDC_DUMP) == DumpOf(other); }));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(m_boxes[0].text.contains(checksum + " (word 34)")) << m_boxes[0].text.toStdString();
  EXPECT_TRUE(m_boxes[0].text.startsWith("Sulla porta c'è un'altra scheda")) << m_boxes[0].text.toStdString();
  EXPECT_EQ(Device().Memory(), other);
}

TEST_F(EepromDisplayTest, WritesAWordReadsItBackAndDumpsAgain) {
  Run([&](Dlg* d) {
    Type(d, Dlg::IDC_ADDRESS, "2a");
    Type(d, Dlg::IDC_NEW, "3fff");  // leaving the address edit reads word 42 first
    EXPECT_TRUE(WaitFor([&] { return Caption(d, Dlg::IDC_CURRENT) == Hex4(Device().Word(42)); }));
    Click(d, Dlg::IDC_WRITE);
    EXPECT_TRUE(WaitFor([&] { return Caption(d, Dlg::IDC_CURRENT) == "3FFF"; }));
    EXPECT_TRUE(WaitFor([&] { return DumpDone(d) && Caption(d, Dlg::IDC_DUMP).contains("3FFF"); }));
    QTest::keyClick(d, Qt::Key_Return);  // Enter does not close the dialog
    EXPECT_TRUE(d->isVisible());
    Click(d, Dlg::IDC_EXIT);
  });
  EXPECT_EQ(Device().Word(42), 0x3FFF);
  // Word 34 no longer matches: the second dump says so.
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(m_boxes[0].text.startsWith("Checksum della memoria errato"));
}

TEST_F(EepromDisplayTest, RefusedAddressesAndValuesSendNothing) {
  MemoryImage memory = Device().Memory();
  memory[EE_SPARE_40 / 2] = 0x123;
  memory[EE_CHECKSUM_ALL / 2] = ChecksumAll(memory);
  Device().SetMemory(memory);
  const int result = Run([&](Dlg* d) {
    // Leaving the address edit reads the word typed; a refused address (an odd one names no
    // word) empties the edit instead.
    for (const char* address : {"3f", "zz", "-2", "3", "3d"}) {
      SCOPED_TRACE(address);
      const int before = Port().Requests();
      Type(d, Dlg::IDC_ADDRESS, address);
      Type(d, Dlg::IDC_NEW, "1");
      EXPECT_TRUE(d->GetDlgItemText(Dlg::IDC_ADDRESS).isEmpty());
      EXPECT_TRUE(Caption(d, Dlg::IDC_CURRENT).isEmpty());
      EXPECT_EQ(Port().Requests(), before);
    }
    Type(d, Dlg::IDC_ADDRESS, "28");
    Type(d, Dlg::IDC_NEW, "");
    EXPECT_TRUE(WaitFor([&] { return Caption(d, Dlg::IDC_CURRENT) == "0123"; }));
    for (const char* value : {"4000", "-1", "xyz"}) {
      SCOPED_TRACE(value);
      const int before = Port().Requests();
      Type(d, Dlg::IDC_NEW, value);
      Click(d, Dlg::IDC_WRITE);
      EXPECT_TRUE(d->GetDlgItemText(Dlg::IDC_NEW).isEmpty());
      EXPECT_EQ(d->GetDlgItemText(Dlg::IDC_ADDRESS), "28");
      EXPECT_TRUE(Caption(d, Dlg::IDC_CURRENT).isEmpty());
      EXPECT_EQ(Port().Requests(), before);
    }
    // The last word is read as typed.
    Type(d, Dlg::IDC_ADDRESS, "3e");
    d->GetDlgItem(Dlg::IDC_NEW)->setFocus();
    EXPECT_TRUE(WaitFor([&] { return Caption(d, Dlg::IDC_CURRENT) == Hex4(Device().Word(EE_SERIAL)); }));
    Click(d, Dlg::IDC_EXIT);
  });
  EXPECT_EQ(result, -2);
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_TRUE(Device().WireLog().Entries().empty());
  EXPECT_EQ(Device().Word(EE_SPARE_40), 0x123);
}

TEST_F(EepromDisplayTest, LinkFailureShowsTheMessageAndEndsWithMinusOne) {
  Silence(true);
  WhenModal<Dlg> never([](Dlg*) {});
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), -1);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "Il dispositivo non risponde. Controllare il collegamento.");
  EXPECT_EQ(m_boxes[0].style, plat::MB_OK | plat::MB_ICONHAND);
  EXPECT_EQ(m_boxes[0].caption, "Tarvion");
}

TEST_F(EepromDisplayTest, MemoChecksumBeforeTheFirstDumpDoesNothing) {
  WhenModal<Dlg> early([&](Dlg* d) {
    Click(d, Dlg::IDC_WRITE_CHECKSUM);  // disabled and empty while the first dump runs
    EXPECT_TRUE(d->IsDumping());
    d->close();  // the close box
  });
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), -1);
  // However far the dump got before the click (a busy machine lets it run on), nothing was written.
  EXPECT_EQ(Cuttable().Writes(), 0);
  EXPECT_TRUE(m_boxes.empty());
}

}  // namespace
