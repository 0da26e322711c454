#pragma once
// A working folder of its own (the current directory, where ZylS.ini lies), a private settings
// store, a private port map with simulated Kelvast(T) devices or silent lines on chosen COM ports,
// a fast clock, an Italian number locale (unless a test sets another before LoadForm) and
// scripted answers for the message boxes.
#include <gtest/gtest.h>

#include <QLocale>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Form1.h"
#include "serial/PseudoTerminal.h"
#include "simulator/SimKelvastT.h"
#include "simulator/SimPort.h"
#include "ui/MessageBox.h"

class ConfigToolFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void WriteIni(const std::string& bytes) const;
  std::string ReadIni() const;  // "<missing>" when there is none
  static std::string Ini(int language, const std::string& portLine);

  sim::SimPort& AttachDevice(int com, bool pt100 = true);
  sim::SimKelvastT& Device() { return *m_device; }
  // From now on the device answers n more frames and then hears nothing (n < 0: no limit).
  void AnswerOnly(int n) { m_gate->left = n; }
  // Once the device has answered n more frames, `action` runs (on the device's thread, before the
  // next frame reaches it).
  void AfterAnswers(int n, std::function<void()> action);
  void AttachSilentPort(int com);

  // A form that has run its start-up.
  Form1& LoadForm();
  // Answers for the next message boxes, in order; a box with no answer left fails the test.
  void Answer(int result) { m_answers.push_back(result); }
  // Back to answering message boxes from Answer (a test may have set a hook of its own).
  void UseScriptedAnswers();

  std::string m_folder;
  std::string m_ports;
  std::unique_ptr<Form1> m_form;
  std::vector<plat::MessageBoxCall> m_boxes;
  std::deque<int> m_answers;

 private:
  // Passes bytes to the device while answers are left; then drops everything, so a frame it
  // does not answer does not reach its memory either.
  struct Gate : sim::SimDevice {
    explicit Gate(std::shared_ptr<sim::SimKelvastT> d) : device(std::move(d)) {}
    void Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) override;
    void ResetInput() override { device->ResetInput(); }
    uint32_t Baud() const override { return device->Baud(); }
    std::shared_ptr<sim::SimKelvastT> device;
    std::atomic<int> left{-1};
    std::mutex actionMutex;
    int untilAction = -1;
    std::function<void()> action;
  };
  std::shared_ptr<sim::SimKelvastT> m_device;
  std::shared_ptr<Gate> m_gate;
  std::vector<std::unique_ptr<sim::SimPort>> m_sims;
  std::vector<std::unique_ptr<plat::PseudoTerminal>> m_silent;
  std::string m_oldCwd;
  std::string m_oldPorts;
  std::string m_oldConfig;
};

// The communication-error question as the program asks it.
QString CommQuestion(const char* first, const char* second);
