/*
 * Asks the user whether to go on: each button first records the answer in Module1's shared
 * variables and then closes the dialog with the matching Qt result, so both are set when a modal
 * call returns.
 */
#include "Form2.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "Module1.h"

Form2::Form2(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Conferma"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(240, 240, 240));
  setPalette(pal);
  auto* grid = new QGridLayout(this);
  Label1 = new QLabel(QStringLiteral("Premi OK quando vuoi proseguire; Cancel per annullare"), this);
  Label1->setWordWrap(true);
  grid->addWidget(Label1, 0, 0, 1, 2);
  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command2 = new QPushButton(QStringLiteral("CANCEL"), this);
  grid->addWidget(Command1, 1, 0);
  grid->addWidget(Command2, 1, 1);
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  resize(204, 86);
}

void Form2::Command1_Click() {
  Module1::RISPOSTA_CONFERMA = 1;
  accept();
}

void Form2::Command2_Click() {
  Module1::RISPOSTA_CONFERMA = 2;
  // OK leaves this flag as it was; CANCEL also sets it to 0, before reject() ends the dialog.
  Module1::CONFERMA_CONTINUA = 0;
  reject();
}
