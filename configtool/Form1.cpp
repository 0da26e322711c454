/*
 * Builds the main window of a device setup tool in code and wires its buttons, lists and timers to
 * the form's handler methods. The constructor resets Module1's state and then makes all the
 * controls in one pass, filling the member pointers that the handlers use later. Readings and
 * settings start as slash placeholders, and the calibration texts start hidden. A one-second timer
 * keeps the date and time in the status bar current, while ShowLamp changes the lamp picture. A
 * window close and a closing session each shut both serial ports.
 */
#include "Form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "LedPictures.h"
#include "Module1.h"
#include "ThermometerBar.h"
#include "forms/FormTimer.h"
#include "frmAbout.h"
#include "ui/FontForFace.h"
#include "ui/ProgressCtrl.h"

namespace {

// Makes a sunken display field with white text on black. The label paints the black Window colour
// itself only because autoFillBackground is on; otherwise the parent's background would show
// through.
QLabel* DisplayLabel(QWidget* parent, const QString& text, int points, int minWidth) {
  auto* l = new QLabel(text, parent);
  l->setFont(plat::FontForFacePoints("OCR A Extended", points, true));
  l->setAutoFillBackground(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(pal);
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumWidth(minWidth);
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setLineWidth(2);
  return l;
}

// NoInsert keeps text typed by the user from being added to the list as a new entry when Enter is
// pressed.
QComboBox* EditableCombo(QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent), m_locale() {
  Module1::Reset();
  // Held in a member as a callable instead of being called directly. Closing the windows first
  // lets each one run its close handling, which for this form shuts the ports; exit(0) then ends
  // the event loop even if a window stayed open.
  m_exitProgram = [] {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    QCoreApplication::exit(0);
  };
  BuildControls();
}

// The child controls go with their parent; the about form is the one object deleted by hand, and
// deleting a null pointer does nothing.
Form1::~Form1() {
  delete m_about;
}

void Form1::BuildControls() {
  setWindowTitle(QStringLiteral("KELVAST(T)"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(224, 224, 224));
  setPalette(pal);
  setFont(plat::FontForFacePoints("Verdana", 9));
  setWindowIcon(QIcon(LedPictures::Lamp(QColor(40, 170, 70), 32)));

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 0);
  root->setSpacing(6);

  // Top row: port, language, lamp, Info and exit.
  auto* top = new QHBoxLayout;
  Frame_Com = new QGroupBox(QStringLiteral("Impostazione COM"), this);
  auto* comLayout = new QHBoxLayout(Frame_Com);
  Image1 = new QLabel(Frame_Com);
  Image1->setPixmap(LedPictures::Cable());
  ComCom = EditableCombo(Frame_Com);
  ComCom->setMinimumWidth(110);
  comLayout->addWidget(Image1);
  comLayout->addWidget(ComCom, 1);
  top->addWidget(Frame_Com);

  Frame3 = new QGroupBox(QStringLiteral("Selezione lingua"), this);
  auto* langLayout = new QGridLayout(Frame3);
  langLayout->setVerticalSpacing(0);
  Image2 = new QLabel(Frame3);
  Image3 = new QLabel(Frame3);
  Image4 = new QLabel(Frame3);
  Option1 = new QRadioButton(Frame3);
  Option2 = new QRadioButton(Frame3);
  Option3 = new QRadioButton(Frame3);
  const std::array<QLabel*, 3> flags = {Image2, Image3, Image4};
  const std::array<QRadioButton*, 3> options = {Option1, Option2, Option3};
  for (int i = 0; i < 3; ++i) {
    flags[i]->setPixmap(LedPictures::Flag(i + 1));
    langLayout->addWidget(flags[i], 0, i, Qt::AlignHCenter);
    langLayout->addWidget(options[i], 1, i, Qt::AlignHCenter);
  }
  Option1->setChecked(true);
  // Connected after Option1 is checked, so the initial choice does not run Option_Click. A change
  // of language toggles two buttons, one off and one on; the test on the new state lets only the
  // newly chosen one through, with its number counted from 1.
  for (int i = 0; i < 3; ++i) {
    connect(options[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) Option_Click(i + 1);
    });
  }
  top->addWidget(Frame3);
  top->addStretch(1);

  // ShowLamp picks from these by index: 0 green, 1 red, 2 yellow, 3 cyan. The grey lamp shown at
  // start is not among them, so ShowLamp cannot bring it back.
  ImageR = {LedPictures::Lamp(QColor(40, 190, 60)), LedPictures::Lamp(QColor(220, 40, 30)),
            LedPictures::Lamp(QColor(240, 200, 30)), LedPictures::Lamp(QColor(40, 200, 220))};
  ImageL = new QLabel(this);
  ImageL->setPixmap(LedPictures::Lamp(QColor(150, 150, 150)));
  ImageL->setToolTip(QStringLiteral("Link"));
  top->addWidget(ImageL, 0, Qt::AlignVCenter);
  Comm_Info = new QPushButton(QStringLiteral("Info"), this);
  Comm_Info->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
  Comm_Esci = new QPushButton(QStringLiteral("Esci"), this);
  Comm_Esci->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  for (QPushButton* b : {Comm_Info, Comm_Esci}) {
    b->setMinimumSize(90, 36);
    top->addWidget(b, 0, Qt::AlignVCenter);
  }
  root->addLayout(top);

  // The work area.
  SSTab1 = new QTabWidget(this);
  auto* page = new QWidget(SSTab1);
  SSTab1->addTab(page, QStringLiteral("Visualizza"));
  auto* pageLayout = new QVBoxLayout(page);

  Frame1 = new QGroupBox(page);
  auto* tempLayout = new QGridLayout(Frame1);
  // All eleven captions are created on the page; adding one to a group box's layout later moves it
  // into that box. Index 0 goes to Frame1, 1 to 5 beside the black displays, 6 to 10 into Frame2.
  for (int i = 0; i < 11; ++i) Label1[i] = new QLabel(page);
  Label1[0]->setText(QStringLiteral("Temperatura sensore"));
  Label_TE = DisplayLabel(Frame1, QStringLiteral("//"), 24, 220);
  PictureT = new ThermometerBar(Frame1);
  // The caption beside the reading; the bar, nearly as wide as the form, in a row of its own
  // under them. So the form keeps its designed size (730 by 554) in every language.
  tempLayout->addWidget(Label1[0], 0, 0);
  // Left alignment keeps the display at its own width, and the empty third column takes the spare
  // room.
  tempLayout->addWidget(Label_TE, 0, 1, Qt::AlignLeft);
  tempLayout->addWidget(PictureT, 1, 0, 1, 3, Qt::AlignHCenter);
  tempLayout->setColumnStretch(2, 1);
  pageLayout->addWidget(Frame1);

  auto* middle = new QHBoxLayout;
  auto* info = new QGridLayout;
  info->setVerticalSpacing(3);
  Label_AL = DisplayLabel(page, QStringLiteral("///"), 16, 150);
  Label_TP = DisplayLabel(page, QStringLiteral("///"), 16, 150);
  Label_TU = DisplayLabel(page, QStringLiteral("///"), 16, 150);
  Label_LL = DisplayLabel(page, QStringLiteral("///"), 16, 150);
  Label_NS = DisplayLabel(page, QStringLiteral("///"), 16, 150);
  const char* captions[5] = {"Allarme", "Tipo di sensore", "Tipo di uscita", "Lotto", "N.Serie"};
  QLabel* displays[5] = {Label_AL, Label_TP, Label_TU, Label_LL, Label_NS};
  // Caption i + 1 belongs to display i, as index 0 is already used for the sensor temperature:
  // "Lotto", i = 3, is Label1[4] beside Label_LL.
  for (int i = 0; i < 5; ++i) {
    Label1[i + 1]->setText(QString::fromUtf8(captions[i]));
    info->addWidget(Label1[i + 1], i, 0);
    info->addWidget(displays[i], i, 1);
  }
  middle->addLayout(info);

  Frame2 = new QGroupBox(QStringLiteral("Impostazioni del dispositivo"), page);
  auto* settings = new QGridLayout(Frame2);
  settings->setVerticalSpacing(3);
  Combo1 = EditableCombo(Frame2);
  Combo2 = EditableCombo(Frame2);
  Combo3 = EditableCombo(Frame2);
  Label1[6]->setText(QStringLiteral("MAX"));
  Label1[7]->setText(QStringLiteral("min"));
  Label1[8]->setText(QStringLiteral("Ritenzione stato"));
  Label1[9]->setText(QStringLiteral("Azione"));
  Label1[10]->setText(QStringLiteral("Start Check"));
  // The combo numbers do not follow the rows: Combo2 is "Azione", Combo3 "Start Check" and Combo1
  // "Ritenzione stato".
  settings->addWidget(Label1[9], 0, 0);
  settings->addWidget(Combo2, 0, 1);
  settings->addWidget(Label1[10], 1, 0);
  settings->addWidget(Combo3, 1, 1);
  settings->addWidget(Label1[8], 2, 0);
  settings->addWidget(Combo1, 2, 1);
  // TextI[0] is MAX in row 3 and TextI[1] is min in row 4, matching captions 6 and 7.
  for (int i = 0; i < 2; ++i) {
    TextI[i] = new QLineEdit(QStringLiteral("//"), Frame2);
    TextI[i]->setAlignment(Qt::AlignRight);
    TextI[i]->setMaxLength(12);
    QPalette tp = TextI[i]->palette();
    tp.setColor(QPalette::Base, Qt::white);
    TextI[i]->setPalette(tp);
    settings->addWidget(Label1[6 + i], 3 + i, 0);
    settings->addWidget(TextI[i], 3 + i, 1);
  }
  Comm_IM = new QPushButton(QStringLiteral("IMPOSTA"), Frame2);
  Comm_IM->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  Comm_IM->setMinimumHeight(34);
  Comm_IM->setEnabled(false);
  settings->addWidget(Comm_IM, 5, 0, 1, 2);
  ProgressBar1 = new QProgressBar(Frame2);
  // The bar is empty at 3 and full at 9, so a value of 6 shows it half filled.
  ProgressBar1->setRange(3, 9);
  ProgressBar1->setValue(3);
  ProgressBar1->setTextVisible(false);
  plat::ProgressCtrl::SetRestLook(ProgressBar1);
  ProgressBar1->setMaximumHeight(12);
  // The hidden bar keeps its place in the grid, so the controls do not shift when it appears.
  QSizePolicy keep = ProgressBar1->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  ProgressBar1->setSizePolicy(keep);
  ProgressBar1->hide();
  settings->addWidget(ProgressBar1, 6, 0, 1, 2);
  middle->addWidget(Frame2, 1);
  pageLayout->addLayout(middle);

  auto* buttons = new QHBoxLayout;
  Com_LETT = new QPushButton(QStringLiteral("LEGGI"), page);
  Com_LETT->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  Command1 = new QPushButton(QStringLiteral("STOP"), page);
  Command1->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  for (QPushButton* b : {Com_LETT, Command1}) {
    b->setMinimumSize(130, 38);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  pageLayout->addLayout(buttons);

  // The calibration procedures' texts; shown only while a procedure shows them.
  for (int i = 0; i < 10; ++i) {
    // While hidden, these labels take no room in the page layout.
    Label_ca[i] = new QLabel(QStringLiteral("//"), page);
    Label_ca[i]->setFont(plat::FontForFacePoints("Verdana", 12));
    QPalette lp = Label_ca[i]->palette();
    lp.setColor(QPalette::WindowText, QColor(0, 0, 192));
    Label_ca[i]->setPalette(lp);
    Label_ca[i]->hide();
    pageLayout->addWidget(Label_ca[i]);
  }
  root->addWidget(SSTab1, 1);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  auto* statusText = new QLabel(QStringLiteral("KELVAST(T) [F1 help]"), StatusBar1);
  StatusDate = new QLabel(StatusBar1);
  StatusTime = new QLabel(StatusBar1);
  StatusBar1->addWidget(statusText, 1);
  StatusBar1->addPermanentWidget(StatusDate);
  StatusBar1->addPermanentWidget(StatusTime);
  root->addWidget(StatusBar1);
  m_clock = new QTimer(this);
  connect(m_clock, &QTimer::timeout, this, &Form1::UpdateClock);
  m_clock->start(1000);
  // The timer first fires after a second, so the labels are filled once here.
  UpdateClock();

  Timer1 = new plat::FormTimer(this);
  Timer1->SetInterval(300);
  Timer1->SetHandler([this] { Timer1_Timer(); });
  Timer2 = new plat::FormTimer(this);
  Timer2->SetInterval(20);
  Timer2->SetHandler([this] { Timer2_Timer(); });

  // The activated signal comes only from a choice by the user, so filling the list or setting its
  // index in code does not run the port choice.
  connect(ComCom, &QComboBox::activated, this, [this](int) { ComCom_Click(); });
  // An edited port text that names no entry opens nothing: the list shows the open port again.
  // (Enter on an entry's exact text has already run the port choice by then.)
  connect(ComCom->lineEdit(), &QLineEdit::editingFinished, this, [this] { ShowOpenPort(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Com_LETT, &QPushButton::clicked, this, [this] { Com_LETT_Click(); });
  connect(Comm_IM, &QPushButton::clicked, this, [this] { Comm_IM_Click(); });
  connect(Comm_Info, &QPushButton::clicked, this, [this] { Comm_Info_Click(); });
  connect(Comm_Esci, &QPushButton::clicked, this, [this] { Comm_Esci_Click(); });

  // F1 names a compiled help file that is not shipped here: the key is taken and does nothing.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  // Application context makes the key work from the program's other windows too, not just when
  // this form is active.
  help->setContext(Qt::ApplicationShortcut);

  resize(730, 554);
}

void Form1::UpdateClock() {
  // Date and time come from one reading of the clock, so they agree even at midnight.
  const QDateTime now = QDateTime::currentDateTime();
  StatusDate->setText(m_locale.toString(now.date(), QLocale::ShortFormat));
  StatusTime->setText(m_locale.toString(now.time(), QLocale::ShortFormat));
}

// The element must be 0 to 3, as the index is not checked. The repaint draws the lamp at once
// instead of waiting for the event loop, so the change is visible even if the caller goes on with
// blocking work.
void Form1::ShowLamp(int element) {
  m_lamp = element;
  ImageL->setPixmap(ImageR[element]);
  ImageL->repaint();
}

void Form1::closeEvent(QCloseEvent* event) {
  // Closing the window closes the port; the program ends when no other form is open.
  MSComm1.SetPortOpen(false);
  MSComm2.SetPortOpen(false);
  // Stops further ticks from reaching Timer1_Timer once the ports are shut.
  Timer1->SetEnabled(false);
  // The close is accepted in every case; nothing here can keep the window open.
  event->accept();
}

// Reports a write that was left unfinished, if its text is set, then closes the ports. The message
// goes to stderr, so no dialog waits for an answer while the session ends. The text is passed as
// an argument to "%s", so a percent sign in it prints as it is.
void Form1::SessionClosing() {
  if (!m_unfinishedWrite.isEmpty()) {
    std::fprintf(stderr, "%s\n", m_unfinishedWrite.toLocal8Bit().constData());
    std::fflush(stderr);
  }
  MSComm1.SetPortOpen(false);
  MSComm2.SetPortOpen(false);
}

// The form keeps ownership and deletes the object in its destructor, so callers must not delete it
// or keep the pointer beyond the form's life.
frmAbout* Form1::AboutForm() const { return m_about; }
