#include "editors/treeed/dialogs/text_format.h"

#include <cstring>

namespace qe::treeed {

const PlaceholderEntry kPlaceholders[kPlaceholderCount] = {
    {"%s", "$(s)"},
    {"%d", "$(x)"},
    {"%02d", "$(xx)"},
    {"%03d", "$(xxx)"},
    {"%04d", "$(xxxx)"},
    {"%05d", "$(xxxxx)"},
    {"%06d", "$(xxxxxx)"},
    {"%07d", "$(xxxxxxx)"},
    {"%08d", "$(xxxxxxxx)"},
    {"%f", "$(f)"},
    {"%.01f", "$(f.x)"},
    {"%.02f", "$(f.xx)"},
    {"%.03f", "$(f.xxx)"},
    {"%.04f", "$(f.xxxx)"},
    {"%.05f", "$(f.xxxxx)"},
    {"%.06f", "$(f.xxxxxx)"},
    {"%.07f", "$(f.xxxxxxx)"},
    {"%.08f", "$(f.xxxxxxxx)"},
    {"%G", "$(f E)"},
    {"%.01G", "$(f.x E)"},
    {"%.02G", "$(f.xx E)"},
    {"%.03G", "$(f.xxx E)"},
    {"%.04G", "$(f.xxxx E)"},
    {"%.05G", "$(f.xxxxx E)"},
    {"%.06G", "$(f.xxxxxx E)"},
    {"%.07G", "$(f.xxxxxxx E)"},
    {"%.08G", "$(f.xxxxxxxx E)"},
    {"0x%x", "$(#x)"},
    {"0x%02x", "$(#xx)"},
    {"0x%03x", "$(#xxx)"},
    {"0x%04x", "$(#xxxx)"},
    {"0x%05x", "$(#xxxxx)"},
    {"0x%06x", "$(#xxxxxx)"},
    {"0x%07x", "$(#xxxxxxx)"},
    {"0x%08x", "$(#xxxxxxxx)"},
    {"%s", "$(yyyy-mm-dd)"},
    {"%s", "$(yyyy mm dd)"},
    {"%s", "$(yyyy Mon dd)"},
    {"%s", "$(yyyy Month dd)"},
    {"%s", "$(yyyy Month dd, Day)"},
};

namespace {

constexpr char16_t kUnit[] = u"$(UNIT)";
constexpr char16_t kSystem[] = u"$(System.";

std::u16string ascii(const char* s) { return std::u16string(s, s + std::strlen(s)); }

struct Found {
  size_t at = std::u16string::npos, length = 0;
};
Found first_placeholder(const std::u16string& format) {
  for (const PlaceholderEntry& e : kPlaceholders) {
    const std::u16string old = ascii(e.old_form);
    if (size_t at = format.find(old); at != std::u16string::npos) return {at, old.size()};
  }
  for (const PlaceholderEntry& e : kPlaceholders) {
    const std::u16string p = ascii(e.placeholder);
    if (size_t at = format.find(p); at != std::u16string::npos) return {at, p.size()};
  }
  return {};
}

std::u16string without_all(std::u16string text, const std::u16string& part) {
  for (size_t at; (at = text.find(part)) != std::u16string::npos;) text.erase(at, part.size());
  return text;
}

}  // namespace

int placeholder_position(const std::u16string& format) {
  for (int i = 0; i < kPlaceholderCount; ++i)
    if (format.find(ascii(kPlaceholders[i].old_form)) != std::u16string::npos ||
        format.find(ascii(kPlaceholders[i].placeholder)) != std::u16string::npos)
      return i;
  return 0;
}

std::u16string replace_placeholder(const std::u16string& format, const std::u16string& with) {
  const Found f = first_placeholder(format);
  if (f.at == std::u16string::npos) return with + format;
  std::u16string out = format;
  out.replace(f.at, f.length, with);
  return out;
}

std::u16string set_unit_placeholder(const std::u16string& format, bool on) {
  std::u16string out = without_all(format, kUnit);
  if (!on) return out;
  const Found f = first_placeholder(out);
  if (f.at == std::u16string::npos) return kUnit + out;
  out.insert(f.at + f.length, std::u16string(u" ") + kUnit);
  return out;
}

std::u16string set_unit_variable(const std::u16string& format, const std::u16string* name) {
  std::u16string out = format;
  if (size_t at = out.find(kSystem); at != std::u16string::npos) {
    // An unclosed reference runs to the end of the text.
    size_t end = out.find(u')', at);
    end = end == std::u16string::npos ? out.size() : end + 1;
    while (end < out.size() && out[end] == u' ') ++end;
    out.erase(at, end - at);
  }
  if (name && !name->empty()) out += u"$(" + *name + u")";
  return out;
}

std::vector<UnitVariable> unit_variables(const hmi_project* project) {
  std::vector<UnitVariable> out;
  if (!project || !project->models) return out;
  for (int32_t m = 0; m < project->model_count; ++m) {
    const hmi_model& model = project->models[m];
    for (int32_t i = 0; model.nodes && i < model.node_count; ++i) {
      const data_node& n = model.nodes[i];
      if ((n.flags & HMI_CLASS_MASK) != HMI_CLASS_UNIT || !n.name || !n.attributes) continue;
      if (!std::strstr(n.attributes, "unit1=")) continue;
      const char* dot = std::strrchr(n.name, '.');
      out.push_back({n.name, dot ? dot + 1 : n.name});
    }
  }
  return out;
}

int unit_list_position(const std::vector<UnitVariable>& units, const std::u16string& format) {
  // The whole reference, as set_unit_variable writes it: a short name alone
  // would also match ordinary words of the text.
  for (size_t i = 0; i < units.size(); ++i)
    if (format.find(u"$(" + utf16_from_utf8(units[i].full.c_str()) + u")") != std::u16string::npos)
      return int(i) + 1;
  return 0;
}

std::u16string utf16_from_utf8(const char* text) {
  std::u16string out;
  if (!text) return out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    char32_t c = *s;
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) {
      out += u'\uFFFD', ++s;
      continue;
    }
    c &= more == 0 ? 0x7F : 0x3F >> more;
    int k = 1;
    for (; k <= more && (s[k] & 0xC0) == 0x80; ++k) c = c << 6 | (s[k] & 0x3F);
    if (k <= more) {
      out += u'\uFFFD', s += k;
      continue;
    }
    s += more + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10)), out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

std::string utf8_from_utf16(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3F)), out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace qe::treeed
