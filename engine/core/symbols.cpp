/*
 * Turns a code address into a readable function name, and offers helpers for type names and source
 * positions. The loader's list of mapped segments gives the object that contains the address and
 * its load bias; that object's ELF symbol table is read from disk once and cached by path, and a
 * binary search over the sorted functions finds the one covering the address. The raw symbol is
 * then demangled and trimmed for display. An address that cannot be resolved yields an empty
 * string.
 */
#include "engine/core/symbols.hpp"

#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace eng::detail {
namespace {

// The function symbols of one loaded object, sorted by address.
struct SymbolTable {
  struct Entry {
    std::uint64_t start;
    std::uint64_t size;
    std::string_view name;
  };
  // Ascending by start once read_table returns; function_name's binary search depends on that
  // order.
  std::vector<Entry> functions;
  const void* names_map = nullptr;  // the string table, kept mapped: the names point into it
};

// Maps `len` bytes of the file at `off` (any offset), read-only; the bytes
// start `*lead` bytes into the returned mapping of `*mapped` bytes.
const unsigned char* map_range(int fd, std::uint64_t off, std::uint64_t len, std::size_t* lead, std::size_t* mapped) {
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // mmap accepts only page-aligned offsets, so the mapping begins at the page boundary below. With
  // 4096-byte pages, off 5000 and len 100 give start 4096, lead 904 and mapped 1004. To unmap, a
  // caller must subtract the lead from the returned pointer and pass the mapped length.
  const std::uint64_t start = off / page * page;
  *lead = static_cast<std::size_t>(off - start);
  *mapped = static_cast<std::size_t>(len + *lead);
  void* map = ::mmap(nullptr, *mapped, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
  return map == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(map) + *lead;
}

// Only the symbol table and its names are mapped, never the whole file: a
// program with its debug information is many times larger, and what is
// mapped counts against an address-space limit for the whole run.
SymbolTable read_table(const char* path) {
  // Every failure below returns this empty table, so an unreadable object simply has no names.
  SymbolTable out;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  // Closes the descriptor on every return path; mappings made from it stay valid afterwards.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr))) return out;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Tests off first so that size - off cannot wrap, and avoids off + len, which could overflow on
  // a corrupt header.
  auto inside = [&](std::uint64_t off, std::uint64_t len) { return off <= size && len <= size - off; };
  auto read_at = [&](void* to, std::size_t len, std::uint64_t off) {
    return inside(off, len) && ::pread(fd, to, len, static_cast<off_t>(off)) == static_cast<ssize_t>(len);
  };
  Elf64_Ehdr eh;
  if (!read_at(&eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr))
    return out;
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  if (!read_at(sections.data(), sections.size() * sizeof(Elf64_Shdr), eh.e_shoff)) return out;
  // The full table when present, else the dynamic one.
  for (std::uint32_t want : {SHT_SYMTAB, SHT_DYNSYM}) {
    for (const Elf64_Shdr& sh : sections) {
      // The first table that yields a function wins, so the dynamic symbols are consulted only
      // when the full table gave none.
      if (!out.functions.empty()) break;
      if (sh.sh_type != want || sh.sh_entsize != sizeof(Elf64_Sym) || sh.sh_link >= sections.size()) continue;
      const Elf64_Shdr& strs = sections[sh.sh_link];
      if (!inside(sh.sh_offset, sh.sh_size) || !inside(strs.sh_offset, strs.sh_size) || sh.sh_size == 0 ||
          strs.sh_size == 0)
        continue;
      std::size_t sym_lead = 0, sym_len = 0, str_lead = 0, str_len = 0;
      const unsigned char* syms = map_range(fd, sh.sh_offset, sh.sh_size, &sym_lead, &sym_len);
      if (!syms) continue;
      const unsigned char* strtab = map_range(fd, strs.sh_offset, strs.sh_size, &str_lead, &str_len);
      if (!strtab) {
        ::munmap(const_cast<unsigned char*>(syms - sym_lead), sym_len);
        continue;
      }
      const char* names = reinterpret_cast<const char*>(strtab);
      for (std::uint64_t k = 0; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
        Elf64_Sym sym;
        // Copied out because the table's file offset need not be aligned for Elf64_Sym.
        std::memcpy(&sym, syms + k * sizeof(Elf64_Sym), sizeof sym);
        // A zero value marks a symbol without an address here, such as an import defined in
        // another object.
        if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 || sym.st_name >= strs.sh_size) continue;
        const char* n = names + sym.st_name;
        const std::size_t len = strnlen(n, strs.sh_size - sym.st_name);
        // A symbol of size 0 counts as one byte, so its exact start address still resolves.
        out.functions.push_back({sym.st_value, std::max<std::uint64_t>(sym.st_size, 1), {n, len}});
      }
      ::munmap(const_cast<unsigned char*>(syms - sym_lead), sym_len);
      if (out.functions.empty()) {
        ::munmap(const_cast<unsigned char*>(strtab - str_lead), str_len);
      } else {
        out.names_map = strtab - str_lead;
      }
    }
    if (!out.functions.empty()) break;
  }
  std::sort(out.functions.begin(), out.functions.end(),
            [](const SymbolTable::Entry& a, const SymbolTable::Entry& b) { return a.start < b.start; });
  return out;
}

struct Found {
  std::string path;
  std::uintptr_t bias = 0;
};
// Callback for dl_iterate_phdr: returning 1 stops the walk and becomes its result, so 0 there
// means no object holds the address.
int find_object(struct dl_phdr_info* info, std::size_t, void* data) {
  auto* want = static_cast<std::pair<std::uintptr_t, Found*>*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const std::uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
    if (want->first >= lo && want->first < lo + ph.p_memsz) {
      // The main program is listed with an empty name; its file is reached through /proc.
      want->second->path = (info->dlpi_name && info->dlpi_name[0]) ? info->dlpi_name : "/proc/self/exe";
      want->second->bias = info->dlpi_addr;
      return 1;
    }
  }
  return 0;
}

// Text that is not a mangled name, such as a plain C symbol, comes back unchanged.
std::string demangle(std::string_view mangled) {
  std::string text(mangled);
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(text.c_str(), nullptr, nullptr, &status),
                                                  &std::free);
  return status == 0 && out ? std::string(out.get()) : text;
}

// "void ns::(anonymous namespace)::f<int>(eng::World&)" -> "ns::f<int>".
std::string tidy(std::string name) {
  for (std::size_t at; (at = name.find("(anonymous namespace)::")) != std::string::npos;)
    name.erase(at, std::strlen("(anonymous namespace)::"));
  // Drop the parameter list: the last top-level parenthesis group.
  if (!name.empty() && name.back() == ')') {
    int depth = 0;
    // Scans backwards counting depth, so nested parentheses stay inside the group: "run(void
    // (*)(int))" becomes "run".
    for (std::size_t i = name.size(); i-- > 0;) {
      if (name[i] == ')') ++depth;
      if (name[i] == '(' && --depth == 0) {
        name.erase(i);
        break;
      }
    }
  }
  // Drop a return type (templates carry one): text before the last top-level blank.
  int angle = 0;
  std::size_t cut = std::string::npos;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<' || name[i] == '(' || name[i] == '{') ++angle;
    if (name[i] == '>' || name[i] == ')' || name[i] == '}') --angle;
    // Blanks within brackets are ignored: in "void f<unsigned int>" only the one after "void"
    // counts, leaving "f<unsigned int>".
    if (name[i] == ' ' && angle == 0) cut = i;
  }
  if (cut != std::string::npos) name.erase(0, cut + 1);
  return name;
}

}  // namespace

std::string function_name(const void* address) {
  static std::mutex mutex;
  static std::map<std::string, SymbolTable> tables;
  Found found;
  std::pair<std::uintptr_t, Found*> want{reinterpret_cast<std::uintptr_t>(address), &found};
  if (!address || dl_iterate_phdr(find_object, &want) == 0) return {};
  // Held while a table is read too, so concurrent callers never load the same object twice. Failed
  // reads are cached as empty tables and not retried.
  std::lock_guard lock(mutex);
  auto it = tables.find(found.path);
  if (it == tables.end()) it = tables.emplace(found.path, read_table(found.path.c_str())).first;
  const auto& fns = it->second.functions;
  // Symbol values are relative to the object's load bias, so it is removed before comparing.
  const std::uint64_t at = want.first - found.bias;
  auto next = std::upper_bound(fns.begin(), fns.end(), at,
                               [](std::uint64_t a, const SymbolTable::Entry& e) { return a < e.start; });
  if (next == fns.begin()) return {};
  const SymbolTable::Entry& e = *std::prev(next);
  // The nearest function starting at or below the address may end before it. With a start of 0x100
  // and size 0x40, 0x13f matches but 0x140 falls in a gap and gives no name.
  if (at >= e.start + e.size) return {};
  return tidy(demangle(e.name));
}

std::string type_display_name(const std::type_info& type) { return tidy(demangle(type.name())); }

std::string source_place(const char* file, unsigned line) {
  std::string_view f = file ? file : "";
  while (f.starts_with("./")) f.remove_prefix(2);
  return fmt::format("{}:{}", f, line);
}

}  // namespace eng::detail
