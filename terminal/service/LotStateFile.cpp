/*
 * Keeps a lot's serial counter and the list of numbers still awaiting a record in step within one
 * profile section. Each change is a callback given to UpdatePrivateProfile: it reads the document
 * it is handed, edits it and returns whether there is something to save. A number enters the list
 * through TakeSerial and leaves it through Settle, or through GiveBack when the board did not take
 * it.
 */
#include "LotStateFile.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "ProductionSupport.h"
#include "fs/FileSystem.h"
#include "profile/IniDocument.h"
#include "process/ProcessTag.h"
#include "profile/PrivateProfile.h"

namespace {

constexpr const char* kSection = "INIT_CICLO_TARATURA";
constexpr const char* kCounterKey = "s301";
constexpr const char* kAwaitedKey = "s303";

int IntOf(const plat::IniDocument& doc, const char* key) {
  return production::LeadingInt(doc.Value(kSection, key).value_or(""));
}

std::vector<LotStateFile::Serial> ParseAwaited(const std::string& text) {
  std::vector<LotStateFile::Serial> serials;
  std::istringstream entries(text);
  std::string entry;
  while (entries >> entry) {
    LotStateFile::Serial s;
    int ownerAt = 0;
    // The %n is not counted in the result, so 3 means that all three numbers were read. For
    // "12/3/45/ab" ownerAt becomes 8 and the owner "ab"; for "12/3/45" it stays 0 and the owner
    // stays empty.
    if (std::sscanf(entry.c_str(), "%d/%d/%d/%n", &s.lot, &s.sensorType, &s.number, &ownerAt) < 3) continue;
    if (ownerAt > 0) s.owner = entry.substr(static_cast<size_t>(ownerAt));
    serials.push_back(s);
  }
  return serials;
}

std::vector<LotStateFile::Serial> AwaitedIn(const plat::IniDocument& doc) {
  return ParseAwaited(doc.Value(kSection, kAwaitedKey).value_or(""));
}

void SetAwaited(plat::IniDocument& doc, const std::vector<LotStateFile::Serial>& serials) {
  if (serials.empty()) {
    doc.RemoveKey(kSection, kAwaitedKey);
    return;
  }
  std::string text;
  for (const LotStateFile::Serial& s : serials) {
    if (!text.empty()) text += ' ';
    // ParseAwaited splits the text at blanks, so an owner must not contain one.
    text += std::to_string(s.lot) + '/' + std::to_string(s.sensorType) + '/' + std::to_string(s.number) + '/' + s.owner;
  }
  doc.Set(kSection, kAwaitedKey, text);
}

// Removes the serials from the awaited list; false when none of them was there.
bool Drop(std::vector<LotStateFile::Serial>& awaited, const std::vector<LotStateFile::Serial>& serials) {
  const size_t before = awaited.size();
  std::erase_if(awaited, [&](const LotStateFile::Serial& s) {
    // All four fields must match, owner included, so callers pass the Serial as it was taken or
    // listed.
    return std::find(serials.begin(), serials.end(), s) != serials.end();
  });
  return awaited.size() != before;
}

}  // namespace

bool LotStateFile::StartLot(const char* outputKey, int outputType, int lot, int sensorType) {
  // The awaited list is left alone: numbers of the previous lot go on waiting under their own lot.
  return plat::UpdatePrivateProfile(m_file, [&](plat::IniDocument& doc) {
    doc.Set(kSection, outputKey, std::to_string(outputType));
    doc.Set(kSection, "s300", std::to_string(lot));
    doc.Set(kSection, kCounterKey, "0");
    doc.Set(kSection, "s302", std::to_string(sensorType));
    return true;
  }, &m_fault);
}

// The -1 arguments switch off the comparison with the file, so the number comes from whichever lot
// it holds.
LotStateFile::Take LotStateFile::TakeSerial(Serial& taken, int& counter) { return TakeSerial(-1, -1, taken, counter); }

LotStateFile::Take LotStateFile::TakeSerial(int lot, int sensorType, Serial& taken, int& counter) {
  // The callback returns false for both refusals, so these flags are what tells them apart from a
  // failed save.
  bool valid = true;
  bool sameLot = true;
  const bool saved = plat::UpdatePrivateProfile(m_file, [&](plat::IniDocument& doc) {
    // Read under the same lock as the counter: a lot started after this holds no number of ours.
    const int lotNow = IntOf(doc, "s300");
    const int sensorTypeNow = IntOf(doc, "s302");
    if ((lot >= 0 && lotNow != lot) || (sensorType >= 0 && sensorTypeNow != sensorType)) {
      sameLot = false;
      taken = {lotNow, sensorTypeNow, 0, std::string()};
      return false;
    }
    counter = IntOf(doc, kCounterKey);
    // Widened before the addition so that the largest int cannot overflow. A counter of 13998
    // gives 13999, the last number accepted; 13999 gives 14000 and is refused, as is -1, which
    // gives 0.
    const long long next = static_cast<long long>(counter) + 1;
    valid = next >= 1 && next <= production::kMaxWordNumber;
    if (!valid) return false;
    taken = {IntOf(doc, "s300"), IntOf(doc, "s302"), static_cast<int>(next), plat::ProcessTag()};
    std::vector<Serial> awaited = AwaitedIn(doc);
    awaited.push_back(taken);
    doc.Set(kSection, kCounterKey, std::to_string(next));
    SetAwaited(doc, awaited);
    return true;
  }, &m_fault);
  if (!sameLot) return Take::LotChanged;
  if (!valid) return Take::CounterInvalid;
  return saved ? Take::Taken : Take::NotSaved;
}

bool LotStateFile::GiveBack(const Serial& serial) {
  return plat::UpdatePrivateProfile(m_file, [&](plat::IniDocument& doc) {
    std::vector<Serial> awaited = AwaitedIn(doc);
    bool changed = Drop(awaited, {serial});
    if (changed) SetAwaited(doc, awaited);
    // If 45 is given back while the counter is 45, it returns to 44 and 45 is handed out again. If
    // 46 has been taken meanwhile the counter stays, since stepping back would lead to 46 being
    // given out twice.
    if (IntOf(doc, kCounterKey) == serial.number) {
      doc.Set(kSection, kCounterKey, std::to_string(serial.number - 1));
      changed = true;
    }
    return changed;
  }, &m_fault);
}

bool LotStateFile::Settle(const std::vector<Serial>& serials) {
  return plat::UpdatePrivateProfile(m_file, [&](plat::IniDocument& doc) {
    std::vector<Serial> awaited = AwaitedIn(doc);
    if (!Drop(awaited, serials)) return false;
    SetAwaited(doc, awaited);
    return true;
  }, &m_fault);
}

std::vector<LotStateFile::Serial> LotStateFile::Awaited() const {
  return ParseAwaited(plat::GetPrivateProfileString(kSection, kAwaitedKey, "", 4096, m_file));
}

std::vector<LotStateFile::Serial> LotStateFile::Orphaned() const {
  std::vector<Serial> serials = Awaited();
  const std::string self = plat::ProcessTag();
  // This process's own entries are listed although it is running, so a call between a take and its
  // record would report the number in work as orphaned.
  std::erase_if(serials, [&](const Serial& s) { return s.owner != self && plat::ProcessMayRun(s.owner); });
  return serials;
}
