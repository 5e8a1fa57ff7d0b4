// The server program exports bidi_list_memory_pos by name for the programs that
// look it up at run time: it is among the program's dynamic symbols.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/server/server_support.h"

namespace qe {
namespace {

// The defined global functions of an ELF file's dynamic symbol table.
std::vector<std::string> exported_functions(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  Elf64_Ehdr eh;
  if (file.size() < sizeof eh) return out;
  std::memcpy(&eh, file.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return out;
  auto section = [&](size_t i, Elf64_Shdr* sh) {
    const size_t at = eh.e_shoff + i * eh.e_shentsize;
    if (i >= eh.e_shnum || at + sizeof *sh > file.size()) return false;
    std::memcpy(sh, file.data() + at, sizeof *sh);
    return sh->sh_offset + sh->sh_size <= file.size();
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sym, str;
    if (!section(i, &sym) || sym.sh_type != SHT_DYNSYM || !section(sym.sh_link, &str)) continue;
    for (size_t k = 0; k + 1 <= sym.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym s;
      std::memcpy(&s, file.data() + sym.sh_offset + k * sizeof s, sizeof s);
      if (s.st_shndx == SHN_UNDEF || ELF64_ST_BIND(s.st_info) != STB_GLOBAL || ELF64_ST_TYPE(s.st_info) != STT_FUNC ||
          s.st_name >= str.sh_size)
        continue;
      out.emplace_back(file.data() + str.sh_offset + s.st_name);
    }
  }
  return out;
}

TEST(ServerExports, ListMemoryPositionByName) {
  const std::vector<std::string> names = exported_functions(test::server_binary());
  ASSERT_FALSE(names.empty());
  EXPECT_NE(std::find(names.begin(), names.end(), "bidi_list_memory_pos"), names.end());
}

}  // namespace
}  // namespace qe
