/*
 * Formats printf-style text from typed arguments, checking each conversion against the kind of its
 * argument. One pass over the format copies plain text and parses each % item into flags, width
 * and precision, then rebuilds a clean spec for snprintf; %s is cut and padded here instead.
 * Arguments are consumed strictly in order, and one that is missing, left over or of the wrong
 * kind makes the whole call fail with the raw format as the result. The thread's locale is
 * switched to "C" for the duration, so the decimal separator is always a point.
 */
#include "text/FormatChecked.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

#include "text/Utf8.h"

namespace plat {
namespace {

// Bounds width and precision, and with them the padding a format can demand.
constexpr long kMaxWidth = 4096;

// snprintf in the "C" numeric locale for this thread only, so other threads are not disturbed.
class CLocaleScope {
 public:
  CLocaleScope() {
    // Created once and shared by all threads; it is never freed, since a thread may have it in
    // use.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale) m_old = uselocale(cLocale);
  }
  ~CLocaleScope() {
    // m_old stays null when the "C" locale could not be made; nothing was switched then, so
    // nothing is restored.
    if (m_old) uselocale(m_old);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t m_old = static_cast<locale_t>(nullptr);
};

// The spec must already match the types of v, as snprintf cannot check them. Up to 127 characters
// fit the stack buffer with their terminator; a result of 128 takes the second pass into a
// 129-byte string, whose last byte is then cut off.
template <class... T>
std::string CFormat(const std::string& spec, T... v) {
  char small[128];
  int n = std::snprintf(small, sizeof small, spec.c_str(), v...);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), spec.c_str(), v...);
  out.resize(static_cast<size_t>(n));
  return out;
}

bool IsInteger(const FormatArg& a) {
  return a.kind() == FormatArg::Kind::Signed || a.kind() == FormatArg::Kind::Unsigned;
}

// An integer argument as width or precision; false when it is not one or out of range.
bool TakeCount(const FormatArg& a, long& out) {
  // The range is checked before the cast to long, and out is written only on success.
  if (a.kind() == FormatArg::Kind::Signed) {
    if (a.asSigned() < -kMaxWidth || a.asSigned() > kMaxWidth) return false;
    out = static_cast<long>(a.asSigned());
    return true;
  }
  if (a.kind() == FormatArg::Kind::Unsigned) {
    if (a.asUnsigned() > static_cast<uint64_t>(kMaxWidth)) return false;
    out = static_cast<long>(a.asUnsigned());
    return true;
  }
  return false;
}

}  // namespace

bool TryFormatChecked(const std::string& fmt, const std::vector<FormatArg>& args, std::string& result) {
  CLocaleScope cLocale;
  std::string out;
  size_t next = 0;  // next argument
  // Text built so far is dropped, so a caller never sees a half-formatted result.
  auto fail = [&] {
    result = fmt;
    return false;
  };
  // The order is width, precision, value: "%*.*f" with 8, 2 and 3.14159 takes all three and gives
  // 3.14 after four spaces.
  auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };

  for (size_t i = 0; i < fmt.size();) {
    if (fmt[i] != '%') {
      out += fmt[i++];
      continue;
    }
    ++i;
    if (i < fmt.size() && fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::string flags;
    // Zeros are consumed here, before the width: "%05d" gives flag 0 and width 5. Repeated flags
    // are kept once.
    while (i < fmt.size() && std::string_view("-+ #0").find(fmt[i]) != std::string_view::npos) {
      if (flags.find(fmt[i]) == std::string::npos) flags += fmt[i];
      ++i;
    }
    long width = -1;
    if (i < fmt.size() && fmt[i] == '*') {
      const FormatArg* a = take();
      if (!a || !TakeCount(*a, width)) return fail();
      if (width < 0) {  // a negative width means left-justified
        if (flags.find('-') == std::string::npos) flags += '-';
        width = -width;
      }
      ++i;
    } else {
      long w = 0;
      bool any = false;
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
        w = w * 10 + (fmt[i++] - '0');
        any = true;
        // Checked after every digit, so w never exceeds 40969 and a long run of digits cannot
        // overflow it.
        if (w > kMaxWidth) return fail();
      }
      if (any) width = w;
    }
    long precision = -1;
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      if (i < fmt.size() && fmt[i] == '*') {
        const FormatArg* a = take();
        if (!a || !TakeCount(*a, precision)) return fail();
        if (precision < 0) precision = -1;  // a negative precision counts as none
        ++i;
      } else {
        long p = 0;
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
          p = p * 10 + (fmt[i++] - '0');
          if (p > kMaxWidth) return fail();
        }
        // A point without digits means precision 0, as in printf; -1 stands for no precision at
        // all.
        precision = p;
      }
    }
    // Length modifiers say nothing here: the argument carries its own type.
    while (i < fmt.size() && (fmt[i] == 'h' || fmt[i] == 'l')) ++i;
    // The format ended inside a conversion, as in "50%" or "%5".
    if (i >= fmt.size()) return fail();
    const char conv = fmt[i++];

    // Built by appending: GCC 12 at -O2 and above misreads literal + string as an overlapping copy.
    std::string spec = "%";
    spec += flags;
    if (width >= 0) spec += std::to_string(width);
    if (precision >= 0) {
      spec += '.';
      spec += std::to_string(precision);
    }

    switch (conv) {
      case 'd':
      case 'i': {
        const FormatArg* a = take();
        if (!a || !IsInteger(*a)) return fail();
        if (a->kind() == FormatArg::Kind::Signed) {
          // The "ll" added here matches the cast. The argument's kind picks the sign, so an
          // unsigned 4000000000 prints as such even with %d.
          out += CFormat(spec + "lld", static_cast<long long>(a->asSigned()));
        } else {
          out += CFormat(spec + "llu", static_cast<unsigned long long>(a->asUnsigned()));
        }
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        const FormatArg* a = take();
        if (!a || !IsInteger(*a)) return fail();
        // A negative value shows as the 32-bit unsigned number, as an int passed to %u or %X did.
        unsigned long long v = a->kind() == FormatArg::Kind::Unsigned
                                   ? a->asUnsigned()
                                   : (a->asSigned() < 0 && a->asSigned() >= INT32_MIN
                                          ? static_cast<uint32_t>(a->asSigned())
                                          : static_cast<unsigned long long>(a->asSigned()));
        // A signed -1 with %X gives FFFFFFFF. Values below INT32_MIN keep all 64 bits.
        out += CFormat(spec + "ll" + conv, v);
        break;
      }
      case 'c': {
        const FormatArg* a = take();
        if (!a || !IsInteger(*a)) return fail();
        // Only the low byte counts: 321 prints as A (65), and 256 becomes 0 and fails below.
        const int c = static_cast<unsigned char>(a->kind() == FormatArg::Kind::Signed ? a->asSigned()
                                                                                      : a->asUnsigned());
        if (c == 0) return fail();  // would end the text early
        out += CFormat(spec + "c", c);
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G': {
        const FormatArg* a = take();
        // Integers are not converted to double; %f with an integer argument fails.
        if (!a || a->kind() != FormatArg::Kind::Double) return fail();
        out += CFormat(spec + conv, a->asDouble());
        break;
      }
      case 's': {
        const FormatArg* a = take();
        if (!a || a->kind() != FormatArg::Kind::Text) return fail();
        std::string text = a->asText();
        // snprintf would count bytes here and could cut a multi-byte character in half.
        if (precision >= 0) text = Utf8Prefix(text, static_cast<size_t>(precision));
        const size_t len = Utf8Length(text);
        // With width 6 and a length of 4, two spaces are added, on the right if the - flag is set.
        // Padding is spaces even with the 0 flag, and longer text is not cut.
        if (width > 0 && len < static_cast<size_t>(width)) {
          const std::string pad(static_cast<size_t>(width) - len, ' ');
          text = flags.find('-') != std::string::npos ? text + pad : pad + text;
        }
        out += text;
        break;
      }
      default:  // %n, %p and anything unknown
        return fail();
    }
  }
  // Surplus arguments are an error too: "%d" with two arguments returns the format unchanged.
  if (next != args.size()) return fail();
  result = std::move(out);
  return true;
}

std::string FormatCheckedList(const std::string& fmt, const std::vector<FormatArg>& args) {
  std::string result;
  // The return value can be ignored, because a failure has already put fmt into result.
  TryFormatChecked(fmt, args, result);
  return result;
}

}  // namespace plat
