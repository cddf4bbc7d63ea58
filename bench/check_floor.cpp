// The floor of kvaro-check's whole job: every file under the folder read,
// on every core as the checker reads them, each line split into its
// blank-separated fields, and every text kept, as a check must keep every
// log until the last one is read. Prints the files, lines and fields.
//   check_floor FOLDER
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tools/program/parallel.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_floor FOLDER\n");
    return 2;
  }
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  std::vector<std::string> texts(files.size());
  std::atomic<std::size_t> next{0}, lines{0}, fields{0};
  kvaro::program::OnEveryCore([&](std::size_t) {
    for (std::size_t i; (i = next++) < files.size();) {
      std::ifstream in(files[i], std::ios::binary);
      texts[i].assign(std::istreambuf_iterator<char>(in), {});
      std::size_t ownLines = 0, ownFields = 0;
      const std::string_view text = texts[i];
      for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        ++ownLines;
        bool inField = false;
        for (std::size_t k = pos; k < end; ++k) {
          const bool blank = text[k] == ' ' || text[k] == '\t' || text[k] == '\r';
          ownFields += !blank && !inField;
          inField = !blank;
        }
        pos = end + 1;
      }
      lines += ownLines;
      fields += ownFields;
    }
  });
  std::printf("%zu files, %zu lines, %zu fields\n", files.size(), lines.load(), fields.load());
  return 0;
}
