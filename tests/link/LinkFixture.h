#pragma once
// A simulated Kelvast(D) on a pseudo-terminal, opened as a COM port by a serial link with a device
// link on it, and a reply window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CDeviceLink.h"
#include "CSerial.h"
#include "QueueTarget.h"
#include "simulator/SimKelvastD.h"
#include "simulator/SimPort.h"

class LinkFixture : public ::testing::Test {
 protected:
  static constexpr unsigned int kCom = 6;

  void SetUp() override {
    device = std::make_shared<sim::SimKelvastD>();
    device->SetWord(58, 2);
    port = std::make_unique<sim::SimPort>(device);
    ASSERT_TRUE(port->Start());
    const char* folder = std::getenv("KELVAST_PORTS");
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(port->LinkAt(std::string(folder) + "/COM" + std::to_string(kCom)));
    ASSERT_EQ(serial.AttivaComunicazione(kCom, 9600ul, 0, static_cast<unsigned char>(8),
                                         MODO_MESSAGGI, nullptr),
              SER_OK);
  }

  void TearDown() override {
    link.CancelPending();
    serial.InsOFF();
    serial.DisattivaComunicazione();
  }

  std::shared_ptr<sim::SimKelvastD> device;
  std::unique_ptr<sim::SimPort> port;
  CSerial serial;
  CDeviceLink link{serial};
  std::shared_ptr<QueueTarget> target = std::make_shared<QueueTarget>();
};
