// Golden listings of the tokenizer: whole programs and the token image they
// give, read back as names, keywords and numbers, which shows at a glance
// what byte tables would hide (the exact bytes are in tokenizer_test.cpp).
#include "lang/token_listing.h"

#include <gtest/gtest.h>

#include <string>

#include "lang/run_state.h"
#include "tests/lang/lang_fixture.h"

namespace {

std::string listing_of(const std::string& source) {
    FrontEndRun run = tokenize_source(source);
    EXPECT_FALSE(run.ended) << run.console;
    return token_listing(token_image, token_length, 0, tokenizer_tables());
}

TEST(TokenListing, WholePrograms) {
    struct Case {
        const char* what;
        std::string source;
        const char* listing;
    };
    const Case cases[] = {
        {"names, numbers, fields and a call",
         "VUK:\r#FNCT MAIN\r%COUNT=.5\r$S=\"A B\"+%COUNT\r^HERO.DX=.-3\r@T(.1)=.40000\r"
         "#FRUN MOVE\r#FEND\r#FNCT MOVE\r#TEXT .10 .10 $S .3\r#FEND\r",
         "  pos  line  statement\n"
         "    1     2  #FNCT MAIN\n"
         "    5     3  %COUNT=5\n"
         "   11     4  $S=\"A B\"+%COUNT\n"
         "   23     5  ^HERO.DX=-3\n"
         "   33     6  @T(1)=-25536\n"
         "   47     7  #FRUN MOVE\n"
         "   51     8  #FEND\n"
         "   54     9  #FNCT MOVE\n"
         "   58    10  #TEXT 10 10 $S 3\n"
         "   74    11  #FEND\n"
         "\n"
         "functions   2 of 100 MAIN@5 MOVE@58\n"
         "integers    1 of 100 COUNT\n"
         "strings     1 of 10 S\n"
         "arrays      1 of 20 T\n"
         "sprites     1 of 50 HERO\n"
         "bitmaps     0 of 50\n"},
        {"names in strings are declared; MAIN2 is function 0; a 16 x 16 bitmap",
         "VUK:\r#FNCT F\r#FEND\r#FNCT MAIN2\r$S=\"%A [B\"\r#FRUN F\r#DBMP [B %A .0\r#FEND\r"
         "#DATA\r\r#BITM [B 6\r" +
             std::string(64, '0') + "\r" + std::string(64, '0') + "\r" + std::string(64, 'F') +
             "\r#DEND\r",
         "  pos  line  statement\n"
         "    1     2  #FNCT F\n"
         "    5     3  #FEND\n"
         "    8     4  #FNCT MAIN2\n"
         "   12     5  $S=\"%A [B\"\n"
         "   23     6  #FRUN F\n"
         "   27     7  #DBMP [B %A 0\n"
         "   38     8  #FEND\n"
         "\n"
         "functions   2 of 100 MAIN2@12 F@5\n"
         "integers    1 of 100 A\n"
         "strings     1 of 10 S\n"
         "arrays      0 of 20\n"
         "sprites     0 of 50\n"
         "bitmaps     1 of 50 B(16x16)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(listing_of(c.source), c.listing);
    }
}

// The listing reads only the bytes it is given: an image cut right after a
// sigil shows the sigil alone, not a name from the byte past its end.
TEST(TokenListing, AnImageCutAfterASigilReadsNothingPastItsEnd) {
    tokenize_source("VUK:\r#FNCT MAIN\r%A=.1\r#FEND\r");
    const uint8_t image[] = {'%', 0, '=', '%', 0 /* past the end */};
    std::string listing = token_listing(image, 4, 0, tokenizer_tables());
    EXPECT_NE(listing.find("    0     1  %A=%\n"), std::string::npos) << listing;
}

}  // namespace
