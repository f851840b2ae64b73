// Runs a fuzz target's entry point without libFuzzer, in the regular (sanitizer) build: every
// input of its corpus folder, then a fixed set of edge and pseudo-random inputs. It keeps what the
// fuzzers have learned in every test run; the coverage-guided search itself is scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Feed(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  int corpusInputs = 0;
  if (argc > 1 && std::filesystem::is_directory(argv[1])) {
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
      std::ifstream in(entry.path(), std::ios::binary);
      Feed(std::string(std::istreambuf_iterator<char>(in), {}));
      ++corpusInputs;
    }
  }
  const std::vector<std::string> edges = {"",
                                          std::string(1, '\0'),
                                          std::string(2, '\xff'),
                                          std::string(64, '\0'),
                                          std::string("\x00\xc8{\"code\":200,\"data\":{}}", 24),
                                          std::string("\x00\xc8[]", 4),
                                          std::string("\x00\xc8null", 6),
                                          "<f 1><c #ff0000>x</c></f>",
                                          "<c #zzz>",
                                          "<f>",
                                          std::string(4096, '<')};
  for (const std::string& edge : edges) Feed(edge);

  // Pseudo-random inputs from a fixed seed: the same inputs in every run.
  std::mt19937 random(20261216);
  // Spelled with its length: the NUL byte is one of the letters.
  constexpr char kLetters[] = "{}[]\":,0123456789.-+eE truefalsn\\u<>/fc#\x00\xc8\xff";
  const std::string alphabet(kLetters, sizeof kLetters - 1);
  for (int i = 0; i < 3000; ++i) {
    std::string input(random() % 200, '\0');
    for (char& c : input) {
      c = (random() % 4 == 0) ? static_cast<char>(random() & 0xFF)
                              : alphabet[random() % alphabet.size()];
    }
    Feed(input);
  }
  std::printf("replayed %d corpus inputs, %zu edge inputs and 3000 generated inputs\n",
              corpusInputs, edges.size());
  return 0;
}
