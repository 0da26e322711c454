/*
 * Builds the about window entirely in its constructor: a lamp picture beside two title lines, a
 * rule, contact lines and an Ok button, all on one grid. The widgets have the form as parent, so
 * Qt frees them with it.
 */
#include "frmAbout.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "LedPictures.h"
#include "ui/FontForFace.h"

frmAbout::frmAbout(QWidget* parent) : QWidget(parent, Qt::Window) {
  // Closing the form deletes it, so it must be created with new, and a pointer kept by the caller
  // is no longer valid after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString(30, u' ') + QStringLiteral("Info"));
  setFont(plat::FontForFacePoints("Tahoma", 9));
  auto* grid = new QGridLayout(this);
  picIcon = new QLabel(this);
  picIcon->setPixmap(LedPictures::Lamp(QColor(40, 170, 70), 32));
  Label1 = new QLabel(QStringLiteral("Software di configurazione per KELVAST "), this);
  Label1->setFont(plat::FontForFacePoints("Tahoma", 10, true));
  Label2 = new QLabel(QStringLiteral("Vers 1.0 (Ottobre 2008)"), this);
  grid->addWidget(picIcon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(Label1, 0, 1);
  grid->addWidget(Label2, 1, 1);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  grid->addWidget(line, 2, 0, 1, 2);
  const char* contact[6] = {"Brunvelt Kelvast",        "Via dell'Industria 12",
                            "00000 Citta' (IT)",       "Tel. +39 000 000000  Fax +39 000 000001",
                            "info@kelvast.example",    "www.kelvast.example"};
  for (int i = 0; i < 6; ++i) {
    Label3[i] = new QLabel(QString::fromUtf8(contact[i]), this);
    // The six contact lines take rows 3 to 8, below the rule in row 2; the button's row 9 follows
    // from that and has to move if lines are added.
    grid->addWidget(Label3[i], 3 + i, 1);
  }
  Command1 = new QPushButton(QStringLiteral("Ok"), this);
  Command1->setDefault(true);
  grid->addWidget(Command1, 9, 1, Qt::AlignRight);
  connect(Command1, &QPushButton::clicked, this, &QWidget::close);
  resize(324, 210);
}
