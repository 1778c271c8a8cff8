// Assignments, strings, arrays, sprite fields, ARRY and FMEM.
#include <gtest/gtest.h>

#include <string>

#include "interp/vars.h"
#include "lang/heap.h"
#include "tests/interp/interp_fixture.h"

namespace {

// S is both source and target of its second assignment, so its old text must survive until the
// join is complete. Integer parts join as decimal text: "AB" + "C" + -5 gives ABC-5.
TEST(StringAssignment, JoinsPartsInItsOwnBuffer) {
    InterpResult run = run_vuk(
        "#FNCT MAIN\n"
        "%N=.-5\n"
        "$S=\"AB\"\n"
        "$S=$S+\"C\"+%N\n"
        "$T=$S+$S\n"
        "#FEND\n");
    ASSERT_FALSE(run.reported) << run.error;
    EXPECT_STREQ(string_vars[0], "ABC-5");
    EXPECT_STREQ(string_vars[1], "ABC-5ABC-5");
}

TEST(StringAssignment, KeepsTheFirst49CharactersOfALongerJoin) {
    const std::string a40(40, 'A');
    const std::string b20(20, 'B');
    InterpResult run =
        run_vuk("#FNCT MAIN\n$S=\"" + a40 + "\"+\"" + b20 + "\"\n$S=$S+$S\n$T=\"X\"+$S\n#FEND\n");
    ASSERT_FALSE(run.reported) << run.error;
    // A buffer holds 49 characters and a terminator. 40 + 20 keeps 40 A and 9 B; joining S to
    // itself repeats the same first 49; the X in front pushes one B out of T.
    EXPECT_EQ(std::string(string_vars[0]), a40 + std::string(9, 'B'));
    EXPECT_EQ(std::string(string_vars[1]), "X" + a40 + std::string(8, 'B'));
    // The buffers past the text are untouched.
    EXPECT_EQ(string_vars[0][49], 0);
    EXPECT_EQ(string_vars[2][0], 0);
}

TEST(ArrayAssignment, WritesTheElementAndChecksTheSubscriptFirst) {
    InterpResult ok =
        run_vuk("#FNCT MAIN\n#ARRY @T .3\n@T(.2)=.-9\n@T(.0)=@T(.2)*.2\n%A=@T(.0)+@T(.1)\n#FEND\n");
    ASSERT_FALSE(ok.reported) << ok.error;
    // -9 * 2 is stored in element 0, and element 1 was never assigned.
    EXPECT_EQ(int_vars[0], -18);  // new elements read 0

    // The value would divide by zero; the subscript is refused before it.
    InterpResult refused = run_vuk("#FNCT MAIN\n#ARRY @T .3\n@T(.3)=.1/.0\n#FEND\n");
    // Length 3 allows 0..2, so 3 is the first subscript refused.
    ASSERT_TRUE(refused.reported);
    EXPECT_EQ(refused.error,
              "ERROR 4: array subscript out of bounds or attempted access to an un-initialized "
              "array. ");
}

TEST(SpriteAssignment, SetsEveryField) {
    InterpResult run = run_vuk(
        "#FNCT MAIN\n"
        "^S.X=.1\n^S.Y=.2\n^S.DX=.3\n^S.DY=.4\n^S.VX=.5\n^S.VY=.6\n"
        "^S.BMP=[C\n^T.BMP=[B\n"
        "#FEND\n");
    ASSERT_FALSE(run.reported) << run.error;
    // Six different values reveal fields that were mixed up. Neither [C nor [B is defined here:
    // naming a bitmap is enough to give it an index, in order of appearance.
    const SpriteRecord& s = sprites[0];
    EXPECT_EQ(s.x, 1);
    EXPECT_EQ(s.y, 2);
    EXPECT_EQ(s.dx, 3);
    EXPECT_EQ(s.dy, 4);
    EXPECT_EQ(s.vx, 5);
    EXPECT_EQ(s.vy, 6);
    EXPECT_EQ(s.bmp, 0);  // C is the first bitmap named
    EXPECT_EQ(sprites[1].bmp, 1);
}

struct ErrorCase {
    const char* what;
    std::string statement;
    std::string error;
};

TEST(AssignmentErrors, ReportTheirTexts) {
    const ErrorCase cases[] = {
        {"integer without =", "%A.1", "ERROR 4: Bad use of an integer. "},
        {"string without =", "$S.1", "ERROR 4: Bad use of a string. "},
        {"array element without =", "@T(.0).1", "ERROR 4: Bad use of an array. "},
        {"array without (", "@T.1", "ERROR 4: Bad use of an array. "},
        {"sprite without .", "^SX=.1", "ERROR 4: Bad use of a sprite. "},
        {"sprite B not followed by MP", "^S.BX=[B", "ERROR 4: Bad use of a sprite. "},
        {"string part that is a literal number", "$S=.1",
         "ERROR 4: %INT Bad parameter! It should be int or string."},
        {"array element value",
         "@T(.0)=", "ERROR 4: @TAB Error in counting operation. It may be an exta space or word."},
        {"sprite field value",
         "^S.X=", "ERROR 4: ^SPR Error in counting operation. It may be an exta space or word."},
        {"ARRY of an integer", "#ARRY %A .3", "ERROR 4: ARRY Bad use of command."},
        {"FMEM into an array", "#FMEM @T", "ERROR 4: FMEM Bad use of command."},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        InterpResult run = run_vuk("#FNCT MAIN\n#ARRY @T .1\n" + c.statement + "\n#FEND\n");
        ASSERT_TRUE(run.reported);
        EXPECT_EQ(run.error, c.error);
    }
}

TEST(Arry, RefusesASecondCreationAndStorageItCannotHave) {
    const ErrorCase cases[] = {
        {"created twice, same length", "#ARRY @T .3\n#ARRY @T .3",
         "ERROR 4: ARRY array already initialized, cannot re-initialize an existing array."},
        {"length 0", "#ARRY @T .0", "ERROR 3: ARRY Out of memory! Try to make smaller array."},
        {"negative length", "#ARRY @T .-1",
         "ERROR 3: ARRY Out of memory! Try to make smaller array."},
        {"larger than the heap", "#ARRY @T .20000",
         "ERROR 3: ARRY Out of memory! Try to make smaller array."},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        InterpResult run = run_vuk("#FNCT MAIN\n" + c.statement + "\n#FEND\n");
        ASSERT_TRUE(run.reported);
        EXPECT_EQ(run.error, c.error);
    }
}

TEST(Fmem, ReportsTheRoomLeftAndArraysAreFreedAtTheEnd) {
    InterpResult run = run_vuk(
        "#FNCT MAIN\n#FMEM %A\n#ARRY @T .1000\n#FMEM %B\n#ARRY @U %B/.2\n#FMEM %C\n#FEND\n");
    ASSERT_FALSE(run.reported) << run.error;
    int16_t before = int_vars[0];
    int16_t after = int_vars[1];
    EXPECT_GT(before, 2000);
    EXPECT_EQ(before % 16, 0);
    EXPECT_EQ(after % 16, 0);
    // 1000 elements take 2000 bytes; up to 32 more may go to the heap's own bookkeeping and to
    // rounding down to a multiple of 16.
    EXPECT_LE(after, before - 2000);
    EXPECT_GE(after, before - 2000 - 32);
    // U has B / 2 elements of two bytes, exactly the B bytes reported before it.
    EXPECT_EQ(int_vars[2], 0);  // the second array took everything left
    // The end of the run gave both arrays back.
    EXPECT_EQ(arrays[0].length, 0);
    // Matching the first FMEM shows that no heap space stayed taken.
    EXPECT_EQ(static_cast<uint32_t>(before), heap_free_bytes());
}

}  // namespace
