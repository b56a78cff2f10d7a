// The DSC report texts: every format, the field formats, and calls shorter or longer than their
// format.
#include "receiver/decoders/dscformat.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace dsc_format_test {

namespace {

// Builds symbol arrays by hand and compares the report text made from them with literal expected
// text, so no audio or decoder is involved. Report lays out one call and passes it to
// FormatReport; each table row pairs that result with the wanted lines, and Check compares the
// two. The wanted text in a row starts right after "Format: " because Check puts this heading in
// front. Calls that are cut short or run too long are made by varying the number of content
// symbols, which moves the end symbol.
const char* const Head = "GMDSS DSC Message\r\n\r\nFormat: ";

// The decided symbols of a call: the format specifier at 8 and 9, the content from 10, then the
// end-of-sequence symbol; returns the report with last = its index.
AnsiString Report(int32_t Format, std::initializer_list<int32_t> Content, int32_t Eos = 127) {
    // Index 40 is the last one, so at most 30 content symbols fit before the end symbol; nothing
    // here checks that. The longest call below has 26 and ends at index 36. Entries after the end
    // symbol stay 0, which is itself a valid symbol value, so reading past the end would show up
    // as zeros in the text.
    std::vector<uint8_t> s(41, 0);
    // Indices 0 to 7 get 111 down to 104, the countdown of the RX phasing symbols: 108 lands at
    // index 3, as in the decoder's trace.
    for (int32_t i = 0; i < 8; ++i)
        s[size_t(i)] = uint8_t(111 - i);
    s[8] = s[9] = uint8_t(Format);
    int32_t at = 10;
    for (int32_t c : Content)
        s[size_t(at++)] = uint8_t(c);
    s[size_t(at)] = uint8_t(Eos);
    // The index is not advanced after the end symbol is stored, so it still points at that symbol.
    // With no content it is 10, with 14 content symbols 24.
    return Dscformat::FormatReport(s.data(), int32_t(s.size()), at);
}

// One row of a table. The report is already made when the row is built, so all reports of a table
// exist before the first comparison runs.
struct TCase {
    const char* Name;
    AnsiString Got;
    AnsiString Want;
};

// A mismatch does not stop the loop, because EXPECT_EQ carries on; the trace adds the row's name
// to the failure message, which is the only way to tell which row of a table failed.
void Check(std::initializer_list<TCase> Cases) {
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Got, AnsiString(Head) + c.Want);
    }
}

} // namespace

// The five zone symbols are read as ten digits: quadrant, two for latitude, three for longitude,
// then two each for the latitude and longitude spans. 21 0 30 20 15 gives 2|10|030|20|15: quadrant
// 2 is south-east, latitude runs from 10 to 10+20=30 S and longitude from 30 to 30+15=45 E. Spans
// go south and east, so 10 N with span 20 ends at 10 S. A leading 4 is no quadrant and gives
// "Unknown", yet the category after it is still shown.
TEST(DscFormat, AreaCalls) {
    // A category that does not lead to a known layout stops the report: the routine call ends at
    // "Unknown message type!" with neither sender nor EOS line. The degree sign is the single byte
    // B0, and the literal is split after it because a hex escape takes in every hex digit that
    // follows, such as the 23 of the minutes.
    Check({
        {"south-east zone",
         Report(102, {21, 0, 30, 20, 15, 108, 21, 12, 34, 56, 70, 118, 126, 0, 21, 82, 0, 84, 14}),
         "Selective call to ships in geographic area (102)\r\n"
         "Zone: 10...30S  30...45E\r\n"
         "Category: Safety\r\n"
         "From: 2112345670\r\n"
         "Telecommand1: Test (118)\r\n"
         "Telecommand2: No information (126)\r\n"
         "Frequency1: 00218.2 kHz\r\n"
         "Frequency2: 00841.4 kHz\r\n"
         "EOS \r\n"},
        // North-east with the same numbers: the second latitude lies south, and is shown first.
        {"zone across the equator", Report(102, {1, 0, 30, 20, 15, 110}),
         "Selective call to ships in geographic area (102)\r\n"
         "Zone: 10S...10N  30...45E\r\n"
         "Category: Urgency\r\n"
         "Unexpected EOS!\r\n"},
        // West longitudes: 170W plus 20 to the east is 150W.
        {"zone west", Report(102, {11, 1, 70, 5, 20, 108}),
         "Selective call to ships in geographic area (102)\r\n"
         "Zone: 5...10N  150...170W\r\n"
         "Category: Safety\r\n"
         "Unexpected EOS!\r\n"},
        // Across Greenwich the reference longitude comes first.
        {"zone across greenwich", Report(102, {31, 0, 10, 5, 30, 108}),
         "Selective call to ships in geographic area (102)\r\n"
         "Zone: 10...15S  10W...20E\r\n"
         "Category: Safety\r\n"
         "Unexpected EOS!\r\n"},
        {"unknown zone", Report(102, {41, 0, 30, 20, 15, 108}),
         "Selective call to ships in geographic area (102)\r\n"
         "Zone: Unknown\r\n"
         "Category: Safety\r\n"
         "Unexpected EOS!\r\n"},
        {"routine area call", Report(102, {21, 0, 30, 20, 15, 100, 1, 2, 3}),
         "Selective call to ships in geographic area (102)\r\n"
         "Zone: 10...30S  30...45E\r\n"
         "Category: Routine\r\n"
         "Unknown message type!\r\n"},
        {"distress relay to an area", Report(102, {21, 0,  30, 20, 15,  112, 21, 12, 34, 56, 70, 112, 33,
                                                   4,  55, 67, 80, 108, 15,  12, 30, 3,  45, 23, 59,  113}),
         "Selective call to ships in geographic area (102)\r\n"
         "Zone: 10...30S  30...45E\r\n"
         "Category: Distress\r\n"
         "From: 2112345670\r\n"
         "Telecommand1: Distress relay (112)\r\n"
         "MMSI: 3304556780\r\n"
         "Nature of distress: Abandoning ship\r\n"
         "Position: 51\xB0"
         "23' N  003\xB0"
         "45' W\r\n"
         "Time: 23:59 UTC\r\n"
         "Subsequent communications: F1B/J2B TTY-FEC (113)\r\n"
         "EOS \r\n"},
    });
}

// A full alert has 14 content symbols and ends at index 24. Position digits start with a quadrant:
// 25 12 30 3 45 reads 2|51|23|003|45, which is 51 degrees 23 minutes S, 3 degrees 45 minutes E.
// Leading digits 0, 1, 2 and 3 give NE, NW, SE and SW.
TEST(DscFormat, DistressAlerts) {
    // The end index decides how far the report goes. The short call ends at 18, inside the
    // position, so the complete fields before it are kept and the partial position is dropped. The
    // long call ends at 25, one too late: all fields are shown, but "Unknown data" replaces the
    // EOS line.
    Check({
        {"full", Report(112, {21, 12, 34, 56, 70, 112, 25, 12, 30, 3, 45, 8, 5, 100}, 127),
         "Distress alert (112)\r\n"
         "From: 2112345670\r\n"
         "Nature of distress: EPIRB emission\r\n"
         "Position: 51\xB0"
         "23' S  003\xB0"
         "45' E\r\n"
         "Time: 08:05 UTC\r\n"
         "Subsequent communications: F3E/G3E All modes TP (100)\r\n"
         "EOS \r\n"},
        {"unknown codes", Report(112, {21, 12, 34, 56, 70, 111, 35, 12, 30, 3, 45, 8, 5, 99}, 117),
         "Distress alert (112)\r\n"
         "From: 2112345670\r\n"
         "Nature of distress: Unknown\r\n"
         "Position: 51\xB0"
         "23' S  003\xB0"
         "45' W\r\n"
         "Time: 08:05 UTC\r\n"
         "Subsequent communications: Unknown (99)\r\n"
         "EOS (Ack. RQ)\r\n"},
        {"short", Report(112, {21, 12, 34, 56, 70, 104, 25, 12}),
         "Distress alert (112)\r\n"
         "From: 2112345670\r\n"
         "Nature of distress: Listing, in danger of capsizing\r\n"
         "Unexpected EOS!\r\n"},
        {"long", Report(112, {21, 12, 34, 56, 70, 105, 5, 12, 30, 3, 45, 8, 5, 109, 1}),
         "Distress alert (112)\r\n"
         "From: 2112345670\r\n"
         "Nature of distress: Sinking\r\n"
         "Position: 51\xB0"
         "23' N  003\xB0"
         "45' E\r\n"
         "Time: 08:05 UTC\r\n"
         "Subsequent communications: J3E TP (109)\r\n"
         "Unknown data\r\n"},
        {"no content", Report(112, {}), "Distress alert (112)\r\nUnexpected EOS!\r\n"},
    });
}

// The leading digit of a three-symbol field selects its kind. 35 0 16 is 3|50016, a channel with
// five digits, while 90 0 70 is 900070, of which the last four digits are shown as 0070. Leading 6
// and 12 match no kind and give "Unknown", without stopping the call.
TEST(DscFormat, AllShipsAndGroupCalls) {
    // The same code can have different texts by field: 126 is "No information" as second
    // telecommand, but "Unknown (126)" as subsequent communications.
    Check({
        {"all ships, safety", Report(116, {108, 23, 5, 67, 89, 10, 100, 126, 35, 0, 16, 90, 0, 70}, 122),
         "All ships call (116)\r\n"
         "Category: Safety\r\n"
         "From: 2305678910\r\n"
         "Telecommand1: F3E/G3E All modes TP (100)\r\n"
         "Telecommand2: No information (126)\r\n"
         "Channel1: 50016\r\n"
         "Channel2: 0070\r\n"
         "EOS (Ack. BQ)\r\n"},
        {"all ships, relay",
         Report(116, {112, 23, 5, 67, 89, 10, 112, 21, 12, 34, 56, 70, 106, 5, 12, 30, 3, 45, 8, 5, 126}),
         "All ships call (116)\r\n"
         "Category: Distress\r\n"
         "From: 2305678910\r\n"
         "Telecommand1: Distress relay (112)\r\n"
         "MMSI: 2112345670\r\n"
         "Nature of distress: Disabled and adrift\r\n"
         "Position: 51\xB0"
         "23' N  003\xB0"
         "45' E\r\n"
         "Time: 08:05 UTC\r\n"
         "Subsequent communications: Unknown (126)\r\n"
         "EOS \r\n"},
        {"all ships, routine", Report(116, {100, 23, 5}),
         "All ships call (116)\r\nCategory: Routine\r\nUnknown message type!\r\n"},
        {"group", Report(114, {1, 2, 3, 4, 50, 110, 23, 5, 67, 89, 10, 101, 105, 61, 0, 0, 120, 0, 0}),
         "Selective call to a group of ships (114)\r\n"
         "To: 0102030450\r\n"
         "Category: Urgency\r\n"
         "From: 2305678910\r\n"
         "Telecommand1: F3E/G3E duplex TP (101)\r\n"
         "Telecommand2: No operator available (105)\r\n"
         "Frequency1: Unknown\r\n"
         "Frequency2: Unknown\r\n"
         "EOS \r\n"},
        // The two telecommands are tested together: a call that ends after the first shows neither.
        {"group, short", Report(114, {1, 2, 3, 4, 50, 110, 23, 5, 67, 89, 10, 101}),
         "Selective call to a group of ships (114)\r\n"
         "To: 0102030450\r\n"
         "Category: Urgency\r\n"
         "From: 2305678910\r\n"
         "Unexpected EOS!\r\n"},
    });
}

// After the two telecommands, at index 23, a 55 announces position and time instead of
// frequencies. Two frequency fields end the call at 29, position with time at 31. An end at 30
// leaves only one time symbol, so the position is kept and "Unknown data" follows. 2 18 25 reads
// 02182.5 kHz, and 84 99 99 is 8|49999, an M.586 channel.
TEST(DscFormat, IndividualCalls) {
    // The part shared by every row. Routine category is accepted here, unlike in area and all
    // ships calls.
    const AnsiString lead = "Selective call to an individual station (120)\r\n"
                            "To: 3304556780\r\n"
                            "Category: Routine\r\n"
                            "From: 2112345670\r\n";
    Check({
        {"frequencies, end at 29",
         Report(120, {33, 4, 55, 67, 80, 100, 21, 12, 34, 56, 70, 103, 99, 2, 18, 25, 84, 99, 99}),
         lead + "Telecommand1: Polling (103)\r\n"
                "Telecommand2: Unknown (99)\r\n"
                "Frequency1: 02182.5 kHz\r\n"
                "ITU-R M.586 channel2: 49999\r\n"
                "EOS \r\n"},
        {"position and time, end at 31",
         Report(120, {33, 4, 55, 67, 80, 100, 21, 12, 34, 56, 70, 121, 126, 55, 15, 12, 30, 3, 45, 9, 41},
                117),
         lead + "Telecommand1: Ship position or location registration updating (121)\r\n"
                "Telecommand2: No information (126)\r\n"
                "Position: 51\xB0"
                "23' N  003\xB0"
                "45' W\r\n"
                "Time: 09:41 UTC\r\n"
                "EOS (Ack. RQ)\r\n"},
        {"end at 30",
         Report(120, {33, 4, 55, 67, 80, 100, 21, 12, 34, 56, 70, 121, 126, 55, 15, 12, 30, 3, 45, 9}),
         lead + "Telecommand1: Ship position or location registration updating (121)\r\n"
                "Telecommand2: No information (126)\r\n"
                "Position: 51\xB0"
                "23' N  003\xB0"
                "45' W\r\n"
                "Unknown data\r\n"},
        {"relay", Report(120, {33, 4,  55, 67, 80,  100, 21, 12, 34, 56, 70, 112, 23,
                               5,  67, 89, 10, 102, 25,  12, 30, 3,  45, 8,  5,   109}),
         lead + "Telecommand1: Distress relay (112)\r\n"
                "MMSI: 2305678910\r\n"
                "Nature of distress: Collision\r\n"
                "Position: 51\xB0"
                "23' S  003\xB0"
                "45' E\r\n"
                "Time: 08:05 UTC\r\n"
                "Subsequent communications: J3E TP (109)\r\n"
                "EOS \r\n"},
        {"no frequencies", Report(120, {33, 4, 55, 67, 80, 100, 21, 12, 34, 56, 70, 104, 102}),
         lead + "Telecommand1: Unable to comply (104)\r\n"
                "Telecommand2: Busy (102)\r\n"
                "Unexpected EOS!\r\n"},
    });
}

// The number starts at index 29 whichever block comes before it, since two frequencies, a duration
// and a 55 with its position each take six symbols. Its length is open: 44 1 71 23 gives 44017123,
// three symbols give six digits, and an end already at 29 gives "Unexpected EOS!".
TEST(DscFormat, SemiAutomaticCalls) {
    const AnsiString lead =
        "Selective call to an individual station using the semiautomatic/automatic service (123)\r\n"
        "To: 0024412345\r\n"
        "Category: Routine\r\n"
        "From: 2112345670\r\n";
    // First telecommand 105 turns the six symbols into a duration, but a leading 55 takes
    // precedence and shows a position. What follows that position is the number, not a time as in
    // the individual calls: 9 9 becomes 0909.
    Check({
        {"number",
         Report(123,
                {0, 24, 41, 23, 45, 100, 21, 12, 34, 56, 70, 100, 126, 2, 18, 25, 2, 18, 25, 44, 1, 71, 23},
                117),
         lead + "Telecommand1: F3E/G3E All modes TP (100)\r\n"
                "Telecommand2: No information (126)\r\n"
                "Frequency1: 02182.5 kHz\r\n"
                "Frequency2: 02182.5 kHz\r\n"
                "Number: 44017123\r\n"
                "EOS (Ack. RQ)\r\n"},
        {"duration",
         Report(123, {0, 24, 41, 23, 45, 100, 21, 12, 34, 56, 70, 105, 126, 0, 0, 1, 2, 3, 4, 44, 1, 71},
                122),
         lead + "Telecommand1: End of call (105)\r\n"
                "Telecommand2: No information (126)\r\n"
                "Duration: 000001020304\r\n"
                "Number: 440171\r\n"
                "EOS (Ack. BQ)\r\n"},
        {"position",
         Report(123, {0, 24, 41, 23, 45, 100, 21, 12, 34, 56, 70, 105, 126, 55, 35, 12, 30, 3, 45, 9, 9}),
         lead + "Telecommand1: End of call (105)\r\n"
                "Telecommand2: No information (126)\r\n"
                "Position: 51\xB0"
                "23' S  003\xB0"
                "45' W\r\n"
                "Number: 0909\r\n"
                "EOS \r\n"},
        {"no number",
         Report(123, {0, 24, 41, 23, 45, 100, 21, 12, 34, 56, 70, 106, 113, 2, 18, 25, 2, 18, 25}),
         lead + "Telecommand1: Data (106)\r\n"
                "Telecommand2: Facsimile/data (113)\r\n"
                "Frequency1: 02182.5 kHz\r\n"
                "Frequency2: 02182.5 kHz\r\n"
                "Unexpected EOS!\r\n"},
    });
}

// An unknown format ends the report after its name, with no EOS line. An unknown end symbol still
// gives the full content. The expected question marks are split over two literals because two of
// them followed by a closing parenthesis form a trigraph.
TEST(DscFormat, UnknownFormatAndEnd) {
    Check({
        {"unknown format", Report(121, {1, 2, 3}), "Unknown (121)\r\n"},
        {"unknown end", Report(116, {108, 23, 5, 67, 89, 10, 100, 126, 35, 0, 16, 90, 0, 70}, 100),
         "All ships call (116)\r\n"
         "Category: Safety\r\n"
         "From: 2305678910\r\n"
         "Telecommand1: F3E/G3E All modes TP (100)\r\n"
         "Telecommand2: No information (126)\r\n"
         "Channel1: 50016\r\n"
         "Channel2: 0070\r\n"
         "EOS (??"
         "?)\r\n"},
    });
}

TEST(DscFormat, FilterIndex) {
    // Paired by position with the wanted indices below; the loop is bounded by this array, so both
    // must grow together. The last three are not formats of their own and share index 6, the
    // catch-all flag.
    const int32_t formats[] = {102, 112, 114, 116, 120, 123, 121, 0, 127};
    const int32_t want[] = {0, 1, 2, 3, 4, 5, 6, 6, 6};
    for (size_t i = 0; i < std::size(formats); ++i)
        EXPECT_EQ(Dscformat::FilterIndex(formats[i]), want[i]) << formats[i];
}

TEST(DscFormat, EndOutsideTheSymbolsGivesNoContent) {
    // Calls FormatReport directly, since Report always passes an end index inside its array. The
    // first call has the end at 41, one past the last index. In the second only 5 symbols are
    // declared, so index 8 is out of range although the buffer holds 120 there. Neither report
    // names a format.
    std::vector<uint8_t> s(41, 120);
    EXPECT_EQ(Dscformat::FormatReport(s.data(), 41, 41), AnsiString(Head) + "Unexpected EOS!\r\n");
    EXPECT_EQ(Dscformat::FormatReport(s.data(), 5, 3), AnsiString(Head) + "Unexpected EOS!\r\n");
}

} // namespace dsc_format_test
