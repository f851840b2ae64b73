/*
 * Tests how the processor's name, signature and feature flags are derived from CPUID leaves, with
 * a stored description as the second choice. PutBrand and Processor fill a fake with leaves that
 * agree with each other. The decoders are tested singly first, then ReadProcessorPieces, which
 * chooses between the two sources. Its two placeholders differ in meaning: "unknown" when nothing
 * could be read, "Unknown..." when a name was read but is empty.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fakes.h"
#include "identity/processor.h"

namespace identity {
namespace {

using testing::FakeDescription;
using testing::FakeProcessor;

// Leaves 0x80000002..4 carrying `text` (up to 48 bytes, zero padded) in register order.
void PutBrand(FakeProcessor& cpu, std::string_view text) {
  unsigned char bytes[48] = {};
  // Text beyond 48 bytes is cut, and shorter text leaves zeros that end the brand.
  std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), sizeof bytes));
  for (std::uint32_t leaf = 0; leaf < 3; ++leaf) {
    std::uint32_t regs[4];
    // Copies the bytes unchanged, so leaf 0x80000002 holds characters 0 to 15, the next one 16 to
    // 31, and the last 32 to 47.
    std::memcpy(regs, bytes + 16 * leaf, 16);
    cpu.leaves[0x80000002 + leaf] = {regs[0], regs[1], regs[2], regs[3]};
  }
  // Announces extended leaves up to 0x80000008; a value below 0x80000004 would make the brand
  // count as unavailable.
  cpu.leaves[0x80000000] = {0x80000008, 0, 0, 0};
}

FakeProcessor Processor(std::string_view brand, std::uint32_t leaf1Eax) {
  FakeProcessor cpu;
  PutBrand(cpu, brand);
  // The highest standard leaf must be at least 1, or the signature in leaf 1 is not used.
  cpu.leaves[0] = {0x16, 0, 0, 0};
  cpu.leaves[1] = {leaf1Eax, 0, 0, 0xBFEBFBFF};
  return cpu;
}

TEST(ProcessorSignature, ExtendedFieldsCountOnlyForFamilies6And15) {
  struct Case {
    std::uint32_t eax;
    const char* expected;
  };
  // In the first case the model is 9 * 16 + 14 = 158. In the second the family is 15 + 10 = 25 and
  // the model 2 * 16 + 1 = 33. Family 5 ignores both extended fields, so the third case stays at
  // model 2 and the fourth at family 5.
  const Case cases[] = {
      // ext family, ext model, family, model, stepping
      {(9u << 16) | (6u << 8) | (14u << 4) | 10u, "Family 6 Model 158 Stepping 10"},
      {(10u << 20) | (2u << 16) | (15u << 8) | (1u << 4) | 2u, "Family 25 Model 33 Stepping 2"},
      {(3u << 16) | (5u << 8) | (2u << 4), "Family 5 Model 2 Stepping 0"},
      {(0xFFu << 20) | (5u << 8), "Family 5 Model 0 Stepping 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SignatureText(c.eax), c.expected) << std::hex << c.eax;
  }
}

TEST(ProcessorBrand, LeadingBlanksAndParenthesisDroppedAndCutAtZero) {
  struct Case {
    std::string brand;
    std::string expected;
  };
  // Blanks, tabs, line breaks and closing parentheses are dropped only at the front; the
  // parentheses in "Intel(R)" stay. The explicit length of 12 keeps the zero byte inside
  // "Name\0garbage".
  const Case cases[] = {
      {"       Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"},
      {" \t)\n AMD Ryzen 9 5900X", "AMD Ryzen 9 5900X"},
      {std::string("Name\0garbage", 12), "Name"},
      {"", ""},
      // 48 bytes: the 48th (last byte of EDX of leaf 0x80000004) is never taken.
      {std::string(47, 'x') + "Y", std::string(47, 'x')},
  };
  for (const auto& c : cases) {
    // Not const, because operator[] on a map needs a modifiable object; PutBrand has already
    // stored all three leaves.
    FakeProcessor cpu = Processor(c.brand, 0);
    EXPECT_EQ(BrandText(cpu.leaves[0x80000002], cpu.leaves[0x80000003], cpu.leaves[0x80000004]),
              c.expected);
  }
}

TEST(ProcessorDescriptionText, SpacesCollapsedAndSignatureFromFamily) {
  // Each run of blanks shrinks to one and leading blanks disappear, but a single trailing blank
  // stays.
  EXPECT_EQ(CollapseSpaces("   Intel(R)  Core(TM)   i5 "), "Intel(R) Core(TM) i5 ");
  EXPECT_EQ(CollapseSpaces("    "), "");
  // Everything before the word "Family" is cut off; a text without that word is returned whole.
  EXPECT_EQ(SignatureFromIdentifier("Intel64 Family 6 Model 158 Stepping 10"),
            "Family 6 Model 158 Stepping 10");
  EXPECT_EQ(SignatureFromIdentifier("ARMv8 (64-bit) Model 1"), "ARMv8 (64-bit) Model 1");
}

TEST(ProcessorPieces, InstructionPathWins) {
  // The value is 0x000906EA. Both sources could answer here, and neither the name nor the
  // signature comes from the description.
  const FakeProcessor cpu = Processor("  Brand X", (6u << 8) | (14u << 4) | 10u | (9u << 16));
  FakeDescription registry;
  registry.description = {"Other", "x86 Family 1 Model 2 Stepping 3"};
  const auto pieces = ReadProcessorPieces(&cpu, &registry);
  EXPECT_EQ(pieces.name, "Brand X");
  EXPECT_EQ(pieces.signature, "Family 6 Model 158 Stepping 10");
}

TEST(ProcessorPieces, FallbacksAndPlaceholders) {
  FakeDescription registry;
  registry.description = {"  Intel(R)   Xeon(R)", "Intel64 Family 6 Model 85 Stepping 4"};
  FakeDescription nameOnly;
  nameOnly.description = {"Name", std::nullopt};
  FakeDescription unreadable;
  FakeDescription emptyName;
  emptyName.description = {"", "Family 1"};

  FakeProcessor noBrandLeaves;
  // The highest extended leaf is below the brand leaves, so the whole instruction path counts as
  // failed.
  noBrandLeaves.leaves[0x80000000] = {0x80000001, 0, 0, 0};
  FakeProcessor noStandardLeaves = Processor("Brand", 0);
  // Leaf 1 is still stored, but a highest leaf of 0 means that it must not be used.
  noStandardLeaves.leaves[0] = {0, 0, 0, 0};
  FakeProcessor emptyBrand = Processor("", 0x906EA);

  struct Case {
    const char* what;
    const ProcessorSource* cpu;
    const ProcessorDescriptionSource* registry;
    const char* name;
    const char* signature;
  };
  // When CPUID gives a brand but no signature, a readable description replaces both, so the two
  // pieces come from one source. If the description is unreadable as well, the brand is kept and
  // only the signature becomes "unknown".
  const Case cases[] = {
      {"both fail", &noBrandLeaves, &unreadable, "unknown", "unknown"},
      {"no sources", nullptr, nullptr, "unknown", "unknown"},
      {"registry rewrites", &noBrandLeaves, &registry, "Intel(R) Xeon(R)",
       "Family 6 Model 85 Stepping 4"},
      {"identifier unreadable", &noBrandLeaves, &nameOnly, "Name", "unknown"},
      {"highest leaf 0: registry replaces brand", &noStandardLeaves, &registry, "Intel(R) Xeon(R)",
       "Family 6 Model 85 Stepping 4"},
      {"highest leaf 0 without registry keeps brand", &noStandardLeaves, &unreadable, "Brand",
       "unknown"},
      {"empty brand", &emptyBrand, &unreadable, "Unknown...", "Family 6 Model 158 Stepping 10"},
      {"empty registry name", nullptr, &emptyName, "Unknown...", "Family 1"},
  };
  for (const auto& c : cases) {
    const auto pieces = ReadProcessorPieces(c.cpu, c.registry);
    EXPECT_EQ(pieces.name, c.name) << c.what;
    EXPECT_EQ(pieces.signature, c.signature) << c.what;
  }
}

TEST(ProcessorFeatures, EdxOfLeaf1OrZeroWhenRaised) {
  const FakeProcessor cpu = Processor("x", 0);
  EXPECT_EQ(FeatureFlags(&cpu), 0xBFEBFBFFu);
  EXPECT_EQ(FeatureFlags(nullptr), 0u);
  // With no leaves stored, each query raises. The result is the same 0 as without a processor, so
  // callers cannot tell the two apart.
  const FakeProcessor raising;
  EXPECT_EQ(FeatureFlags(&raising), 0u);
}

}  // namespace
}  // namespace identity
