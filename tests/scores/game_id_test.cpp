// A game's identity: SHA-256 against the FIPS 180-2 examples (one block, two blocks through
// the padding, a million bytes), and the normalisation that keeps one game one id through
// another system's line ends and an editor's trimmed lines, but no further.
#include "scores/game_id.h"

#include <gtest/gtest.h>

namespace rowfall::scores {
namespace {

TEST(GameId, Sha256MatchesTheStandardsExamples) {
  struct Vector {
    std::string text;
    const char* digest;
  };
  for (const Vector& v : std::vector<Vector>{
           {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
           {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
           {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
           {std::string(1'000'000, 'a'),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
       }) {
    EXPECT_EQ(HexText(Sha256(v.text)), v.digest) << v.text.size() << " bytes";
  }
}

TEST(GameId, OneGameKeepsOneIdThroughLineEndsAndTrimmedLinesOnly) {
  const std::string game = "clock 01:00:00.00\nat game 1 end stop\n";
  for (const char* same :
       {"clock 01:00:00.00\r\nat game 1 end stop\r\n", "clock 01:00:00.00 \t\nat game 1 end stop",
        "clock 01:00:00.00\rat game 1 end stop\r"}) {
    EXPECT_EQ(GameId(same), GameId(game)) << same;
  }
  for (const char* other :
       {"clock 01:00:00.01\nat game 1 end stop\n", "clock 01:00:00.00\n\nat game 1 end stop\n",
        " clock 01:00:00.00\nat game 1 end stop\n",
        "clock 01:00:00.00\nat game 1 end stop\n# a note\n"}) {
    EXPECT_NE(GameId(other), GameId(game)) << other;
  }
  EXPECT_EQ(GameId(game), HexText(Sha256(game)));
}

}  // namespace
}  // namespace rowfall::scores
