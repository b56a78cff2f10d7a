/*
 * Turns the symbols of one digital selective call into a readable report. FormatReport picks the
 * layout from the format specifier and hands the content to a call method of TReport, which walks
 * fixed symbol indices and appends each field to one shared Text. A failed Fits has already
 * written the closing message, so its caller must return at once without reading on. Runs of
 * fields that several formats share, such as the distress information, take their start index as a
 * parameter. FilterIndex stands apart and keeps no state.
 */
#include "receiver/decoders/dscformat.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace Dscformat {

namespace {

// Each text carries its own line end, so code that prints an entry must not add another. Tables
// are searched from the front; their order matters only if a value occurs twice, when the first
// entry wins.
struct TCode {
    int32_t Value;
    const char* Text;
};

// Values in the gaps, such as 102 or 107, are reported by Coded as "Unknown (102)" and so on.
const TCode Telecommand1Texts[] = {
    {100, "F3E/G3E All modes TP (100)\r\n"},
    {101, "F3E/G3E duplex TP (101)\r\n"},
    {103, "Polling (103)\r\n"},
    {104, "Unable to comply (104)\r\n"},
    {105, "End of call (105)\r\n"},
    {106, "Data (106)\r\n"},
    {109, "J3E TP (109)\r\n"},
    {110, "Distress acknowledgement (110)\r\n"},
    {112, "Distress relay (112)\r\n"},
    {113, "F1B/J2B TTY-FEC (113)\r\n"},
    {115, "F1B/J2B TTY-ARQ (115)\r\n"},
    {118, "Test (118)\r\n"},
    {121, "Ship position or location registration updating (121)\r\n"},
    {126, "No information (126)\r\n"},
};

const TCode Telecommand2Texts[] = {
    {100, "No reason given (100)\r\n"},
    {101, "Congestion at maritime switching centre (101)\r\n"},
    {102, "Busy (102)\r\n"},
    {103, "Queue indication (103)\r\n"},
    {104, "Station barred (104)\r\n"},
    {105, "No operator available (105)\r\n"},
    {106, "Operator temporarily unavailable (106)\r\n"},
    {107, "Equipment disabled (107)\r\n"},
    {108, "Unable to use proposed channel (108)\r\n"},
    {109, "Unable to use proposed mode (109)\r\n"},
    {110, "Ships and aircraft according to Resolution 18 (Mob-83) (110)\r\n"},
    {111, "Medical transports (111)\r\n"},
    {112, "Pay-phone/public call office (112)\r\n"},
    {113, "Facsimile/data (113)\r\n"},
    {126, "No information (126)\r\n"},
};

const TCode NatureTexts[] = {
    {100, "Fire, explosion\r\n"},
    {101, "Flooding\r\n"},
    {102, "Collision\r\n"},
    {103, "Grounding\r\n"},
    {104, "Listing, in danger of capsizing\r\n"},
    {105, "Sinking\r\n"},
    {106, "Disabled and adrift\r\n"},
    {107, "Undesignated distress\r\n"},
    {108, "Abandoning ship\r\n"},
    {109, "Piracy/armed robbery attack\r\n"},
    {110, "Man overboard\r\n"},
    {112, "EPIRB emission\r\n"},
};

const TCode CategoryTexts[] = {
    {100, "Routine\r\n"},
    {108, "Safety\r\n"},
    {110, "Urgency\r\n"},
    {112, "Distress\r\n"},
};

const TCode SubsequentTexts[] = {
    {100, "F3E/G3E All modes TP (100)\r\n"},
    {109, "J3E TP (109)\r\n"},
    {113, "F1B/J2B TTY-FEC (113)\r\n"},
};

// 127 has only a line end as its text, so its closing line reads "EOS " with nothing after it.
const TCode EndTexts[] = {
    {117, "(Ack. RQ)\r\n"},
    {122, "(Ack. BQ)\r\n"},
    {127, "\r\n"},
};

// The table size is deduced from the array, so only a real array can be passed, not a pointer. The
// caller supplies the text for a value that is not found.
template <size_t N> const char* Lookup(const TCode (&table)[N], int32_t value) {
    for (const TCode& c : table)
        if (c.Value == value) return c.Text;
    return nullptr;
}

// Builds one report. Every field first checks that the call reaches past it (its symbols lie before
// the end-of-sequence symbol); when it does not, the report ends with "Unexpected EOS!".
class TReport {
public:
    TReport(const uint8_t* symbols, int32_t last) : S(symbols), Last(last) {}

    AnsiString Text;

    void Add(const char* text) { Text += text; }
    // Output beyond 127 characters is cut off, so this suits short lines; Add has no such limit.
    // The format attribute counts the implicit this as argument 1, hence 2 and 3.
    void AddF(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char buffer[128];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(buffer, sizeof(buffer), fmt, args);
        va_end(args);
        Text += buffer;
    }
    // There is no range check here: an index must have passed Fits, or be at most Last, before it
    // is read.
    int32_t At(int32_t i) const { return S[i]; }

    // True when the field ending at index i lies before the end-of-sequence symbol.
    bool Fits(int32_t i) {
        // Last itself fails, because the symbol there is the end of sequence and not content. One
        // test on a field's highest index covers its lower ones too.
        if (i < Last) return true;
        Add("Unexpected EOS!\r\n");
        return false;
    }

    void Address(int32_t i, const char* label) {
        Add(label);
        // The leading zeros matter: symbols 23, 5, 0, 12, 30 must give the ten digits 2305001230.
        AddF("%02d%02d%02d%02d%02d\r\n", At(i), At(i + 1), At(i + 2), At(i + 3), At(i + 4));
    }
    void Category(int32_t i) {
        Add("Category: ");
        const char* t = Lookup(CategoryTexts, At(i));
        Add(t ? t : "Unknown\r\n");
    }
    // Takes a pointer and a count because the tables differ in length. Unlike Category, it shows
    // the number of an unlisted value.
    void Coded(const char* label, const TCode* table, size_t n, int32_t value) {
        Add(label);
        for (size_t k = 0; k < n; ++k)
            if (table[k].Value == value) {
                Add(table[k].Text);
                return;
            }
        AddF("Unknown (%d)\r\n", value);
    }
    void Telecommand1(int32_t i) {
        Coded("Telecommand1: ", Telecommand1Texts, std::size(Telecommand1Texts), At(i));
    }
    void Telecommand2(int32_t i) {
        Coded("Telecommand2: ", Telecommand2Texts, std::size(Telecommand2Texts), At(i));
    }
    void Frequency(int32_t number, int32_t i) {
        const int32_t s0 = At(i), s1 = At(i + 1), s2 = At(i + 2);
        // The tens of the first symbol select the notation. Symbols 2, 18, 75 give "02187.5 kHz";
        // 31, 23, 45 give channel 12345; 90, 0, 16 give channel 0016, where the 0 of 90 is not
        // shown. A first symbol of 126 has tens of 12 and ends up in the default.
        switch (s0 / 10) {
        case 0:
        case 1:
        case 2:
            AddF("Frequency%d: %02d%02d%01d.%01d kHz\r\n", number, s0, s1, s2 / 10, s2 % 10);
            break;
        case 3:
            AddF("Channel%d: %01d%02d%02d\r\n", number, s0 % 10, s1, s2);
            break;
        case 8:
            AddF("ITU-R M.586 channel%d: %01d%02d%02d\r\n", number, s0 % 10, s1, s2);
            break;
        case 9:
            AddF("Channel%d: %02d%02d\r\n", number, s1, s2);
            break;
        default:
            AddF("Frequency%d: Unknown\r\n", number);
            break;
        }
    }
    void Frequencies(int32_t i) {
        Frequency(1, i);
        Frequency(2, i + 3);
    }
    void Position(int32_t i) {
        const int32_t s0 = At(i), s1 = At(i + 1), s2 = At(i + 2), s3 = At(i + 3), s4 = At(i + 4);
        const int32_t q = s0 / 10;
        const char ns = q < 2 ? 'N' : 'S';
        const char ew = q % 2 == 0 ? 'E' : 'W';
        // The digits run across symbol borders: 5, 12, 30, 5, 45 reads as 51 degrees 23' N, 005
        // degrees 45' E, the 12 giving the last degree digit and the first minute digit. The
        // character after \xB0 must not be a hex digit, or the compiler would take it into the
        // escape.
        AddF("Position: %01d%01d\xB0%01d%01d' %c  %01d%02d\xB0%02d' %c\r\n", s0 % 10, s1 / 10, s1 % 10,
             s2 / 10, ns, s2 % 10, s3, s4, ew);
    }
    void Zone(int32_t i) {
        const int32_t s0 = At(i), s1 = At(i + 1), s2 = At(i + 2), s3 = At(i + 3), s4 = At(i + 4);
        Add("Zone: ");
        // The tens digit is the quadrant: bit 1 means south and bit 0 west, so 0 to 3 are NE, NW,
        // SE and SW.
        const int32_t q = s0 / 10;
        if (q > 3) {
            Add("Unknown\r\n");
            return;
        }
        int32_t lat = (s0 % 10) * 10 + s1 / 10;
        if (q & 2) lat = -lat;
        int32_t lon = (s1 % 10) * 100 + s2;
        if (q & 1) lon = -lon;
        // The first corner is the north-west one: the area extends s3 degrees south and s4 degrees
        // east of it. Symbols 10, 50, 10, 10, 20 start at 5N 10W and reach 5S 10E, printed as
        // "5S...5N  10W...10E".
        const int32_t lat2 = lat - s3;
        const int32_t lon2 = lon + s4;
        // Zero counts as north and as east, so an area from 10N down to the equator stays in one
        // hemisphere and prints as "0...10N".
        auto ns = [](int32_t v) { return v < 0 ? 'S' : 'N'; };
        auto ew = [](int32_t v) { return v < 0 ? 'W' : 'E'; };
        if (ns(lat) == ns(lat2)) {
            // Within one hemisphere a single letter serves both limits, and the smaller number
            // goes first. South of the equator the magnitudes grow southwards, so the two are
            // compared without their signs.
            const int32_t a = std::abs(lat), b = std::abs(lat2);
            AddF("%d...%d%c  ", a < b ? a : b, a < b ? b : a, ns(lat));
        } else {
            AddF("%d%c...%d%c  ", std::abs(lat2), ns(lat2), std::abs(lat), ns(lat));
        }
        if (ew(lon) == ew(lon2)) {
            const int32_t a = std::abs(lon), b = std::abs(lon2);
            AddF("%d...%d%c\r\n", a < b ? a : b, a < b ? b : a, ew(lon));
        } else {
            AddF("%d%c...%d%c\r\n", std::abs(lon), ew(lon), std::abs(lon2), ew(lon2));
        }
    }
    void Time(int32_t i) { AddF("Time: %02d:%02d UTC\r\n", At(i), At(i + 1)); }
    // The end-of-sequence line, when the call ends where its format says.
    void End(int32_t i) {
        // Callers have already tested the field just before i, so a mismatch here means that the
        // call is longer than its layout.
        if (i != Last) {
            Add("Unknown data\r\n");
            return;
        }
        Add("EOS ");
        const char* t = Lookup(EndTexts, At(i));
        // The literal is split because two question marks followed by a closing parenthesis form a
        // trigraph, which would become "]" where trigraphs are enabled. Adjacent literals are
        // joined only after that replacement.
        Add(t ? t
              : "(??"
                "?)\r\n");
    }

    // Distress information from index i: address under label, nature, position, time, subsequent
    // communications, then the end.
    void Distress(int32_t i, const char* label) {
        // The whole block takes 14 symbols, i to i + 13, with the end expected at i + 14: index 24
        // for a distress alert, whose block starts at 10.
        if (!Fits(i + 4)) return;
        Address(i, label);
        if (!Fits(i + 5)) return;
        Add("Nature of distress: ");
        const char* t = Lookup(NatureTexts, At(i + 5));
        Add(t ? t : "Unknown\r\n");
        if (!Fits(i + 10)) return;
        Position(i + 6);
        if (!Fits(i + 12)) return;
        Time(i + 11);
        if (!Fits(i + 13)) return;
        Coded("Subsequent communications: ", SubsequentTexts, std::size(SubsequentTexts), At(i + 13));
        End(i + 14);
    }

    // Safety and urgency calls to an area or to all ships, from the address at i: from, two
    // telecommands, frequencies, end. A distress relay: from, telecommand 1, the distress information.
    void SafetyOrRelay(int32_t category, int32_t i) {
        if (category == 108 || category == 110) {
            if (!Fits(i + 4)) return;
            Address(i, "From: ");
            if (!Fits(i + 5)) return;
            Telecommand1(i + 5);
            if (!Fits(i + 6)) return;
            Telecommand2(i + 6);
            // One test covers both frequencies, three symbols each from i + 7 to i + 12.
            if (!Fits(i + 12)) return;
            Frequencies(i + 7);
            End(i + 13);
        } else if (category == 112) {
            if (!Fits(i + 4)) return;
            Address(i, "From: ");
            if (!Fits(i + 5)) return;
            Telecommand1(i + 5);
            // "From: " already names the relaying station, so the address inside the distress
            // information gets its own label.
            Distress(i + 6, "MMSI: ");
        } else {
            // A routine call (100) to an area or to all ships also lands here: its category is
            // shown, then this line, and no end-of-sequence line follows.
            Add("Unknown message type!\r\n");
        }
    }

    void AreaCall() {
        if (!Fits(14)) return;
        Zone(10);
        if (!Fits(15)) return;
        Category(15);
        SafetyOrRelay(At(15), 16);
    }

    void AllShipsCall() {
        if (!Fits(10)) return;
        Category(10);
        SafetyOrRelay(At(10), 11);
    }

    // To, category, from, and both telecommands (tested together); false when the call ends first.
    bool Addressed() {
        if (!Fits(14)) return false;
        Address(10, "To: ");
        if (!Fits(15)) return false;
        Category(15);
        if (!Fits(20)) return false;
        Address(16, "From: ");
        // On failure the message is already in the report, so callers just return.
        return Fits(22);
    }

    void GroupCall() {
        if (!Addressed()) return;
        Telecommand1(21);
        Telecommand2(22);
        if (!Fits(28)) return;
        Frequencies(23);
        End(29);
    }

    void IndividualCall() {
        if (!Addressed()) return;
        // Here telecommand 1, not the category, marks a distress relay. The distress information
        // then starts at 22, where other individual calls hold telecommand 2.
        if (At(21) == 112) {
            Telecommand1(21);
            Distress(22, "MMSI: ");
            return;
        }
        Telecommand1(21);
        Telecommand2(22);
        if (!Fits(28)) return;
        // 55 marks a position in the five symbols after it. It cannot be mistaken for a frequency,
        // since Frequency has no notation for tens of 5. Either way the field ends at 28, as
        // tested above.
        if (At(23) == 55)
            Position(24);
        else
            Frequencies(23);
        // Two symbols more than the usual end at 29 are a time at 29 and 30. Any other length goes
        // to End(29), which reports surplus symbols as unknown data.
        if (Last == 31) {
            Time(29);
            End(31);
        } else {
            End(29);
        }
    }

    void SemiAutomaticCall() {
        if (!Addressed()) return;
        Telecommand1(21);
        Telecommand2(22);
        if (!Fits(28)) return;
        // An end of call (105) that closes with 122 carries a duration in the six symbols where
        // other calls have frequencies or a position.
        if (At(21) == 105 && At(Last) == 122)
            AddF("Duration: %02d%02d%02d%02d%02d%02d\r\n", At(23), At(24), At(25), At(26), At(27), At(28));
        else if (At(23) == 55)
            Position(24);
        else
            Frequencies(23);
        // The number needs at least two symbols, 29 and 30, so the end can come at 31 at the
        // earliest.
        if (!Fits(30)) return;
        Add("Number: ");
        for (int32_t k = 29; k < Last; ++k)
            AddF("%02d", At(k));
        Add("\r\n");
        // The number fills everything up to the end symbol, so this index matches by construction
        // and "Unknown data" cannot appear for this format.
        End(Last);
    }

private:
    // Borrowed, not copied: the symbols must outlive the report object.
    const uint8_t* S;
    const int32_t Last;
};

} // namespace

// Values outside the list, negative ones included, share the last entry, so the result stays below
// FilterFlagCount.
int32_t FilterIndex(int32_t Format) {
    switch (Format) {
    case 102:
        return 0;
    case 112:
        return 1;
    case 114:
        return 2;
    case 116:
        return 3;
    case 120:
        return 4;
    case 123:
        return 5;
    default:
        return 6;
    }
}

// The opening test makes index 9 readable and keeps last inside the array. A last below 10 still
// passes it: with last at 9, format 112 prints its heading and then "Unexpected EOS!" from the
// first Fits.
AnsiString FormatReport(const uint8_t* Symbols, int32_t Count, int32_t last) {
    AnsiString text = "GMDSS DSC Message\r\n\r\nFormat: ";
    // A call always holds its format specifiers; an end outside the symbols leaves no content.
    if (Count < 10 || last < 0 || last >= Count) return text + "Unexpected EOS!\r\n";
    TReport r(Symbols, last);
    r.Text = text;
    const int32_t f = Symbols[9];
    switch (f) {
    case 102:
        r.Add("Selective call to ships in geographic area (102)\r\n");
        r.AreaCall();
        break;
    case 112:
        r.Add("Distress alert (112)\r\n");
        r.Distress(10, "From: ");
        break;
    case 114:
        r.Add("Selective call to a group of ships (114)\r\n");
        r.GroupCall();
        break;
    case 116:
        r.Add("All ships call (116)\r\n");
        r.AllShipsCall();
        break;
    case 120:
        r.Add("Selective call to an individual station (120)\r\n");
        r.IndividualCall();
        break;
    case 123:
        r.Add("Selective call to an individual station using the semiautomatic/automatic service (123)\r\n");
        r.SemiAutomaticCall();
        break;
    default:
        // The layout of other formats is not known here, so no content and no end line are shown.
        r.AddF("Unknown (%d)\r\n", f);
        break;
    }
    return r.Text;
}

} // namespace Dscformat
