// SPDX-License-Identifier: MIT
// runTable.cpp -- the end-to-end table: runs the built binary on fixture files and compares the
// exact standard error, the exit status, an empty standard output and every file afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An S2 record line with its checksum and CR LF, from an address and data in hex.
std::string rec(unsigned address, const std::string& data, const char* lineEnd = "\r\n") {
    // The buffer has room for the two count digits, the six address digits and the NUL, nine
    // characters in all. The count covers three address bytes, the data and the checksum byte,
    // hence data bytes plus 4: four data bytes give 08. Both field widths are minimums, so an
    // address above 0xFFFFFF or more than 251 data bytes would print extra digits and shift every
    // later field.
    char head[16];
    snprintf(head, sizeof(head), "%02X%06X", static_cast<unsigned>(data.size() / 2 + 4), address);
    const std::string body = head + data;
    // The sum runs over the pairs from the count to the last data byte, two hex digits at a time,
    // so data must have an even number of digits. For rec(0x1000, "31323334") the pairs 08 00 10
    // 00 31 32 33 34 add up to 0xE2.
    unsigned sum = 0;
    for (size_t i = 0; i < body.size(); i += 2) sum += std::stoul(body.substr(i, 2), nullptr, 16);
    char check[4];
    // Masking before subtracting keeps the result between 0 and 255, so it prints as exactly two
    // digits. With the sum 0xE2 it is 0x1D, which gives the line S208001000313233341D. A row that
    // needs a wrong checksum has to cut this pair off afterwards, as rec itself cannot produce
    // one.
    snprintf(check, sizeof(check), "%02X", 255 - (sum & 0xFF));
    // The line end is appended after the checksum and is no part of it. Rows pass "\n" for LF
    // files, an empty string for a last line without a line end, and "  \r\n" for blanks that
    // trail the record.
    return "S2" + body + check + lineEnd;
}

// Turns raw text into the hex form that rec takes as data: "1234" becomes "31323334". The result
// has exactly two digits for each input byte, so it can be joined to other hex data without
// shifting the pairs.
std::string hexOf(const std::string& text) {
    std::string out;
    char pair[3];
    // The loop variable is unsigned char so that a byte from 0x80 up is not sign-extended when it
    // is passed to snprintf. As a negative int it would print as FFFFFFxx, and the three-byte
    // buffer would keep only its leading FF.
    for (unsigned char c : text) {
        snprintf(pair, sizeof(pair), "%02X", c);
        out += pair;
    }
    return out;
}

// An S0 line with a two-byte address: count 06, address 0000, the data 48 44 52 for "HDR", and the
// checksum 0xFF - 0xE4 = 0x1B. These strings are built at program start in the order they are
// defined in this source, so each one must stay above the strings and tables that use it. Moved
// below IMG, for example, it would be read before it exists.
const std::string HDR = "S00600004844521B\r\n";
// An S8 line without data: the count 04 stands for three address bytes and the checksum, and 0xFF
// - 0x04 gives FB. A row that puts records after this line tests data behind the termination
// record.
const std::string END = "S804000000FB\r\n";
// "123456789" at 0x1000 in two records, then a blank check word at 0x1009.
const std::string R1 = rec(0x1000, hexOf("1234"));
// Five data bytes, so this record covers 0x1004 to 0x1008 and its last byte is the last address of
// the usual block 1000,1008. A check word at 0x1008 therefore has its low byte here and its high
// byte in R3, which the straddling rows rely on.
const std::string R2 = rec(0x1004, hexOf("56789"));
// Two bytes of 0xFF at 0x1009 and 0x100A, just past the block 1000,1008 and inside the block
// 1000,100A. The same image thus serves rows without a check word in the block and rows with one.
const std::string R3 = rec(0x1009, "FFFF");
// Five lines whose data run without a gap from 0x1000 to 0x100A. Expected files of patch rows are
// put together from the same parts with one record rebuilt by rec, so that its checksum follows
// the patched bytes.
const std::string IMG = HDR + R1 + R2 + R3 + END;

// The usage text with the program's name as a parameter, because the name depends on how the usage
// is reached: rows with help options inside an options file expect usage(""), an empty name, while
// rows with help on the command line expect the name from argv[0].
std::string usage(const std::string& prog) {
    // The name stands in three places: before " usage:", on the line that starts the option list,
    // and on the last line. Each of them directly follows a line feed and precedes a space. The
    // EndToEnd test depends on that when it swaps in another program name.
    return "\n" + prog + " usage:\n\n" + prog + " \\\n" +
           "  -ran <Flash Block 1 Start Address>,<Flash Block 1 End Address>\\\n"
           "       [,<Flash Block 2 Start Address>,<Flash Block 2 End Address>\\\n"
           "       [,<...>,<...>]]\\\n"
           "  -mhx [Path]<MHX File Name>\\\n"
           " [-p   <CRC16/Checksum Address>]\\\n"
           " [-d   [Path]<Procedure File Name>]\\\n"
           " [-a   <Check Algorithm: (default:CRC16/CHECKSUM)>]\\\n"
           "\nor:\n\n" +
           prog + " <Options File Name>\n";
}
// The form with the name used as argv[0] in native runs. Tests that run under a launcher rewrite
// the name in the expected text and leave this constant as it is.
const std::string USAGE = usage("mhxsum");

// Every byte value once, 0x00 to 0xFF.
std::string allBytes() {
    // Appending single characters keeps the NUL and every other control byte in the string;
    // building it from a C string would stop at the first byte. As the values ascend, the LF at
    // 0x0A comes before the 0x1A that ends the file for the reader.
    std::string bytes;
    for (int i = 0; i < 256; i++) bytes += static_cast<char>(i);
    return bytes;
}
// The result line for the nine bytes "123456789" at 0x1000 to 0x1008; 0x29B1 is the well-known
// check value of the CCITT-FALSE CRC-16 for that text. Rows that only vary options, line ends or
// surrounding lines expect this same line, so a difference points to the parsing and not to the
// arithmetic.
const std::string CRC_29B1 = "\nGenerated CRC16: 0x29B1\n";
// The text readFile returns for a file it cannot open. Listing a file in a row's after list with
// these bytes thus demands that it does not exist. The comparison is by content, so no fixture may
// hold exactly this text as its real bytes.
const char* const MISSING = "<missing>";  // the file must not exist afterwards

// One fixture file, named relative to the work folder of the run. A name that ends in '/' asks for
// a directory and its bytes are not used. A directory must come before the files placed in it,
// because runRow creates the entries in list order.
struct FileBytes {
    std::string name;
    std::string bytes;
};

// One row of the table for mhxsum, and also the carrier in which the mhxinfo tests hand their
// arguments and files to runRow. Those tests leave err, status and after empty or zero, because
// runRow reads only name, args and before.
struct Case {
    // This is also the test's name in the listings, through the name generators at the end of the
    // source. It must be unique within its table and consist of letters, digits and underscores,
    // or GoogleTest rejects it when it registers the tests.
    const char* name;
    std::vector<std::string> args;  // after argv[0], which is "mhxsum"
    std::vector<FileBytes> before;  // every file not listed in after must keep these bytes
    // The exact standard error of a native run, with LF line ends and the name mhxsum. For other
    // platforms the test adapts a copy of this text. InfoAgrees takes the expected value out of it
    // too, so a result line must keep its form with four hex digits.
    std::string err;
    // The exit status of mhxsum. InfoAgrees does not expect the same number from mhxinfo: it uses
    // this one to decide which of its rules applies to the row.
    int status;
    // Files that must differ from before, files that must appear, and, with MISSING as the bytes,
    // files that must not. A file the program might create by mistake is noticed only when it is
    // named here.
    std::vector<FileBytes> after;
    // It stands last with a default, so that rows can leave it out. It skips the row only when a
    // launcher is set; a native run executes it.
    bool posixOnly = false;  // uses a POSIX device (/dev/null, /dev/full) that Windows lacks
};

// Each row is run twice: by EndToEnd on mhxsum and by InfoAgrees on mhxinfo, so a new row has to
// hold for both. The expected checksums fit a 16-bit sum that begins at 0xFFFF: "123456789" adds
// up to 477 = 0x01DD, and the rows expect 0x01DC. In the same way the data 00 01 give 0x0000.
const Case cases[] = {
    // Usage and option names
    {"no_arguments_prints_usage", {}, {}, USAGE, 1, {}},
    {"help_alone_then_mhx_missing", {"-help"}, {}, USAGE + "ERROR#101: MHX file name missing\n", 1, {}},
    {"slash_help_upper_case", {"/HELP"}, {}, USAGE + "ERROR#101: MHX file name missing\n", 1, {}},
    {"question_mark_alone", {"-?"}, {}, USAGE + "ERROR#101: MHX file name missing\n", 1, {}},
    {"question_mark_rest_ignored_among_valid_options", {"-ran", "1000,1008", "/?xyz", "-mhx", "a.mhx"},
     {{"a.mhx", IMG}}, USAGE + CRC_29B1, 0, {}},
    {"h_alone_is_unknown", {"-h"}, {}, "ERROR#200: Unknown option: -h\n", 1, {}},
    {"helpme_is_unknown", {"-helpme"}, {}, "ERROR#200: Unknown option: -helpme\n", 1, {}},
    {"capital_ran_is_unknown", {"-Ran", "1000,1008"}, {}, "ERROR#200: Unknown option: -Ran\n", 1, {}},
    {"capital_p_is_unknown", {"-mhx", "a.mhx", "-P", "1"}, {}, "ERROR#200: Unknown option: -P\n", 1, {}},
    {"dash_alone_is_unknown", {"-"}, {}, "ERROR#200: Unknown option: -\n", 1, {}},
    {"slash_alone_is_unknown", {"/"}, {}, "ERROR#200: Unknown option: /\n", 1, {}},
    {"unknown_letter_stops_parsing", {"-x", "-help"}, {}, "ERROR#200: Unknown option: -x\n", 1, {}},
    {"mixed_case_names_accepted", {"-rAN", "1000,1008", "/mHx", "a.mhx", "-a", "crc16"}, {{"a.mhx", IMG}},
     CRC_29B1, 0, {}},
    {"options_in_any_order", {"-a", "CRC16", "-mhx", "a.mhx", "-ran", "1000,1008"}, {{"a.mhx", IMG}}, CRC_29B1, 0,
     {}},
    {"checksum_any_case", {"-ran", "1000,1008", "-mhx", "a.mhx", "-a", "Checksum"}, {{"a.mhx", IMG}},
     "\nGenerated Checksum: 0x01DC\n", 0, {}},
    {"later_algorithm_wins", {"-a", "checksum", "-ran", "1000,1008", "-mhx", "a.mhx", "-a", "crc16"},
     {{"a.mhx", IMG}}, CRC_29B1, 0, {}},
    {"unknown_algorithm_206", {"-ran", "1000,1008", "-mhx", "a.mhx", "-a", "CRC"}, {{"a.mhx", IMG}},
     "ERROR#206: Unknown check algorithm option: CRC\n", 1, {}},
    {"value_starting_with_dash_is_a_value", {"-ran", "1000,1008", "-mhx", "a.mhx", "-a", "-help"},
     {{"a.mhx", IMG}}, "ERROR#206: Unknown check algorithm option: -help\n", 1, {}},

    // Missing values
    {"p_last_208", {"-mhx", "a.mhx", "-pos"}, {{"a.mhx", IMG}}, "ERROR#208: Option value missing: -pos\n", 1, {}},
    {"a_last_208", {"-mhx", "a.mhx", "/a"}, {{"a.mhx", IMG}}, "ERROR#208: Option value missing: /a\n", 1, {}},
    {"ran_last_208", {"-mhx", "a.mhx", "-ran"}, {{"a.mhx", IMG}}, "ERROR#208: Option value missing: -ran\n", 1, {}},
    {"d_last_100_before_opening_mhx", {"-ran", "1000,1008", "-mhx", "none.mhx", "-d"}, {},
     "ERROR#100: Procedure file name missing\n", 1, {}},
    {"no_mhx_101", {"-ran", "1000,1008"}, {}, "ERROR#101: MHX file name missing\n", 1, {}},
    {"mhx_last_101", {"-ran", "1000,1008", "-mhx", "a.mhx", "-mhx"}, {{"a.mhx", IMG}},
     "ERROR#101: MHX file name missing\n", 1, {}},
    {"mhx_not_found_102", {"-ran", "1000,1008", "-mhx", "dir x/none.mhx"}, {},
     "ERROR#102: MHX file not found: dir x/none.mhx\n", 1, {}},
    {"mhx_directory_102", {"-ran", "1000,1008", "-mhx", "sub"}, {{"sub/", ""}}, "ERROR#102: MHX file not found: sub\n",
     1, {}},
    {"second_mhx_wins", {"-mhx", "none.mhx", "-ran", "1000,1008", "-mhx", "a.mhx"}, {{"a.mhx", IMG}}, CRC_29B1, 0, {}},

    // Address list
    {"ran_single_address_204", {"-ran", "1000", "-mhx", "a.mhx"}, {}, "ERROR#204: To few Flash address blocks\n", 1, {}},
    {"ran_empty_204", {"-ran", "", "-mhx", "a.mhx"}, {}, "ERROR#204: To few Flash address blocks\n", 1, {}},
    {"ran_equal_ends_205", {"-ran", "1000,1000", "-mhx", "a.mhx"}, {}, "ERROR#205: Addresses range error\n", 1, {}},
    {"ran_touching_blocks_205", {"-ran", "1000,1004,1004,1008", "-mhx", "a.mhx"}, {},
     "ERROR#205: Addresses range error\n", 1, {}},
    {"ran_semicolon_202", {"-ran", "100;200", "-mhx", "a.mhx"}, {},
     "ERROR#202: Wrong address separator in '-ran' option\n", 1, {}},
    {"ran_space_before_comma_202", {"-ran", "100 ,200", "-mhx", "a.mhx"}, {},
     "ERROR#202: Wrong address separator in '-ran' option\n", 1, {}},
    {"ran_bare_0x_202", {"-ran", "100,0x", "-mhx", "a.mhx"}, {},
     "ERROR#202: Wrong address separator in '-ran' option\n", 1, {}},
    {"ran_above_24_bits_201", {"-ran", "100,1000000", "-mhx", "a.mhx"}, {}, "ERROR#201: Address range error\n", 1, {}},
    {"ran_negative_201", {"-ran", "-1,2", "-mhx", "a.mhx"}, {}, "ERROR#201: Address range error\n", 1, {}},
    {"ran_21st_address_203", {"-ran", "1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10,11,12,13,14,15,16", "-mhx", "a.mhx"}, {},
     "ERROR#203: Too many Flash blocks specified\n", 1, {}},
    {"ran_21st_too_large_201", {"-ran", "1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10,11,12,13,14,1000000", "-mhx", "a.mhx"}, {},
     "ERROR#201: Address range error\n", 1, {}},
    {"ran_space_after_comma_and_0x", {"-ran", " 0x1000, 1008", "-mhx", "a.mhx"}, {{"a.mhx", IMG}}, CRC_29B1, 0, {}},
    {"ran_three_addresses_204", {"-ran", "1000,1008,2000", "-mhx", "a.mhx"}, {{"a.mhx", IMG}},
     "ERROR#204: To few Flash address blocks\n", 1, {}},
    {"mhxx_is_unknown", {"-ran", "1000,1008", "-mhxx", "a.mhx"}, {{"a.mhx", IMG}}, "ERROR#200: Unknown option: -mhxx\n", 1,
     {}},
    {"mx_is_unknown", {"-ran", "1000,1008", "/mx", "a.mhx"}, {{"a.mhx", IMG}}, "ERROR#200: Unknown option: /mx\n", 1, {}},
    {"second_ran_replaces_list", {"-ran", "1,2,3,4", "-ran", "1000,1008", "-mhx", "a.mhx"}, {{"a.mhx", IMG}},
     CRC_29B1, 0, {}},

    // Non-options
    {"non_option_first_with_more_args_is_silent", {"a.mhx", "-ran", "1000,1008"}, {{"a.mhx", IMG}}, "", 1, {}},
    {"non_option_later_ends_parsing", {"-ran", "1000,1008", "-mhx", "a.mhx", "stray", "-bogus"}, {{"a.mhx", IMG}},
     CRC_29B1, 0, {}},

    // Walk results
    {"catalogue_crc", {"-ran", "1000,1008", "-mhx", "a.mhx"}, {{"a.mhx", IMG}}, CRC_29B1, 0, {}},
    {"record_starting_before_block_counts_from_block_start", {"-ran", "1000,1008", "-mhx", "a.mhx", "-a", "CHECKSUM"},
     {{"a.mhx", HDR + rec(0xFFF, "00" + hexOf("123456789")) + END}}, "\nGenerated Checksum: 0x01DC\n", 0, {}},
    {"without_ran_data_gives_104", {"-mhx", "a.mhx"}, {{"a.mhx", IMG}},
     "ERROR#104: MHX file does not contain all Flash block data\n", 1, {}},
    {"without_ran_no_data_gives_ffff", {"-mhx", "a.mhx"}, {{"a.mhx", HDR + END}}, "\nGenerated CRC16: 0xFFFF\n", 0, {}},
    {"file_ends_before_block_104", {"-ran", "1000,2000", "-mhx", "a.mhx"}, {{"a.mhx", IMG}},
     "ERROR#104: MHX file does not contain all Flash block data\n", 1, {}},
    {"truncated_record_103", {"-ran", "1000,1008", "-mhx", "a.mhx"}, {{"a.mhx", HDR + "S20A00100031323334FF\r\n" + END}},
     "ERROR#103: MHX file error\n", 1, {}},
    {"lf_only_and_lowercase_digits", {"-ran", "1000,1008", "-mhx", "a.mhx"},
     {{"a.mhx", "S208001000313233341D\nS2090010043536373839cf\r\n" + END}}, CRC_29B1, 0, {}},
    {"descending_records_first_reaching_end_completes", {"-ran", "1000,1008", "-mhx", "a.mhx"},
     {{"a.mhx", HDR + R2 + R1 + END}}, "\nGenerated CRC16: 0x5EB6\n", 0, {}},
    {"ctrl_z_ends_the_file", {"-ran", "1000,1008", "-mhx", "a.mhx"}, {{"a.mhx", HDR + R1 + "\x1A" + R2 + END}},
     "ERROR#104: MHX file does not contain all Flash block data\n", 1, {}},
    {"p_value_no_digits_is_address_0", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "zz"}, {{"a.mhx", IMG}},
     "ERROR#300: CRC16/Checksum address not contained in MHX file\n", 1, {}},

    // Fields that are not two plain digits take the general reading. Earlier records leave other
    // bytes behind in the record, so a byte that is not read again shows.
    {"fields_read_by_the_general_rule", {"-ran", "10,1003", "-mhx", "a.mhx", "-a", "checksum"},
     {{"a.mhx", HDR + rec(0x8, "7777777777") + "S2050010G0AB00\r\n" + "S205 010004100\r\n" + "S208001001 5-1" +
                    std::string("5\0", 2) + "4100\r\n" + END}},
     "\nGenerated Checksum: 0x01F4\n", 0, {}},
    {"crc_below_0x1000_has_four_digits", {"-ran", "1000,1001", "-mhx", "a.mhx"}, {{"a.mhx", HDR + rec(0x1000, "0001") + END}},
     "\nGenerated CRC16: 0x0D2E\n", 0, {}},

    // Patching
    {"patch_word_inside_one_record", {"-ran", "1000,100A", "-mhx", "a.mhx", "-p", "1009"}, {{"a.mhx", IMG}},
     "\n'0x29B1' patched in MHX file: a.mhx\n", 0, {{"a.mhx", HDR + R1 + R2 + rec(0x1009, "B129") + END}}},
    {"patch_word_straddles_two_records", {"-ran", "1000,100A", "-mhx", "a.mhx", "-p", "1008"}, {{"a.mhx", IMG}},
     "\n'0x903B' patched in MHX file: a.mhx\n", 0,
     {{"a.mhx", HDR + R1 + rec(0x1004, hexOf("5678") + "3B") + rec(0x1009, "90FF") + END}}},
    {"patch_next_record_never_read_by_walk", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "1008"}, {{"a.mhx", IMG}},
     "\n'0xA12B' patched in MHX file: a.mhx\n", 0,
     {{"a.mhx", HDR + R1 + rec(0x1004, hexOf("5678") + "2B") + rec(0x1009, "A1FF") + END}}},
    {"patch_check_word_one_below_block", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "fff"},
     {{"a.mhx", HDR + rec(0xFFF, "0000" + hexOf("23456789")) + END}}, "\n'0x1FDC' patched in MHX file: a.mhx\n", 0,
     {{"a.mhx", HDR + rec(0xFFF, "DC1F" + hexOf("23456789")) + END}}},
    {"patch_found_by_search_outside_block", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "2000"},
     {{"a.mhx", IMG + rec(0x2000, "0000")}}, "\n'0x29B1' patched in MHX file: a.mhx\n", 0,
     {{"a.mhx", IMG + rec(0x2000, "B129")}}},
    {"patch_keeps_lf_lines_lowercase_and_trailing_chars", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "1009"},
     {{"a.mhx", "S208001000313233341D\nS2090010043536373839cf\r\nS207001009ffffab36xy\n"}},
     "\n'0x29B1' patched in MHX file: a.mhx\n", 0,
     {{"a.mhx", "S208001000313233341D\nS2090010043536373839cf\r\nS207001009B129ab5Axy\n"}}},
    {"patch_value_below_0x1000_and_procedure_digits_a_to_f",
     {"-ran", "10A0,10AC", "-mhx", "a.mhx", "-p", "10ab", "-a", "checksum", "-d", "p.txt"},
     {{"a.mhx", HDR + rec(0x10A0, "FFFFFFFFFFFFFFFFFFFFC70000") + END}}, "\n'0x0ABC' patched in MHX file: a.mhx\n", 0,
     {{"a.mhx", HDR + rec(0x10A0, "FFFFFFFFFFFFFFFFFFFFC7BC0A") + END}, {"p.txt", "set memory /word 10AB = ABC"}}},
    {"patch_first_fed_holder_of_two", {"-ran", "1000,1010", "-mhx", "a.mhx", "-p", "1002"},
     {{"a.mhx", HDR + rec(0x1000, "11223344") + rec(0x1002, "5566") + rec(0x1004, std::string(26, '7')) + END}},
     "\n'0x65A3' patched in MHX file: a.mhx\n", 0,
     {{"a.mhx", HDR + rec(0x1000, "1122A365") + rec(0x1002, "5566") + rec(0x1004, std::string(26, '7')) + END}}},
    {"patch_fed_holder_wins_over_an_earlier_unfed_one", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "fff"},
     {{"a.mhx", HDR + rec(0xFF0, std::string(32, '0')) + rec(0xFFF, "0000" + hexOf("23456789")) + END}},
     "\n'0x1FDC' patched in MHX file: a.mhx\n", 0,
     {{"a.mhx", HDR + rec(0xFF0, std::string(32, '0')) + rec(0xFFF, "DC1F" + hexOf("23456789")) + END}}},
    {"patch_search_finds_holder_in_first_line", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "800"},
     {{"a.mhx", rec(0x800, "0000") + IMG}}, "\n'0x29B1' patched in MHX file: a.mhx\n", 0,
     {{"a.mhx", rec(0x800, "B129") + IMG}}},
    {"patch_search_takes_first_of_two_holders", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "2000"},
     {{"a.mhx", IMG + rec(0x2000, "0000") + rec(0x2000, "0000")}}, "\n'0x29B1' patched in MHX file: a.mhx\n", 0,
     {{"a.mhx", IMG + rec(0x2000, "B129") + rec(0x2000, "0000")}}},
    {"patch_search_meets_short_record_103", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "2000"},
     {{"a.mhx", HDR + R1 + R2 + R3 + "S20A003000FFFF\r\n" + rec(0x2000, "0000") + END}}, "ERROR#103: MHX file error\n", 1,
     {}},
    {"patch_address_above_24_bits_300", {"-ran", "1000,100A", "-mhx", "a.mhx", "-p", "1001009"}, {{"a.mhx", IMG}},
     "ERROR#300: CRC16/Checksum address not contained in MHX file\n", 1, {}},
    {"patch_address_of_17_digits_saturates_300", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "10000000000001009"},
     {{"a.mhx", IMG}}, "ERROR#300: CRC16/Checksum address not contained in MHX file\n", 1, {}},
    {"patch_address_outside_image_300", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "3000"}, {{"a.mhx", IMG}},
     "ERROR#300: CRC16/Checksum address not contained in MHX file\n", 1, {}},
    {"patch_address_only_in_record_at_zero_300", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "1"},
     {{"a.mhx", rec(0, "0000") + IMG}}, "ERROR#300: CRC16/Checksum address not contained in MHX file\n", 1, {}},
    {"patch_after_ctrl_z_is_not_searched_300", {"-ran", "1000,2000", "-mhx", "a.mhx", "-p", "3000"},
     {{"a.mhx", IMG + rec(0x2000, "00") + "\x1A" + rec(0x3000, "0000")}},
     "ERROR#300: CRC16/Checksum address not contained in MHX file\n", 1, {}},
    {"patch_high_byte_without_next_record_301", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "100A"},
     {{"a.mhx", HDR + R1 + R2 + R3}}, "ERROR#301: CRC16/Checksum address high byte not contained in next MHX record\n",
     1, {}},
    {"patch_next_record_not_adjacent_301", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "1008"},
     {{"a.mhx", HDR + R1 + R2 + rec(0x100A, "FF") + END}},
     "ERROR#301: CRC16/Checksum address high byte not contained in next MHX record\n", 1, {}},
    // An address field of "-00001" reads as 0xFFFFFFFF: the high byte's address wraps to 0, where a
    // record is never a data record, so it is written nowhere.
    {"patch_high_byte_wraps_to_a_record_at_zero_301", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "FFFFFFFF"},
     {{"a.mhx", HDR + R1 + "S205-00001AA51\r\n" + rec(0, "BB") + END}},
     "ERROR#301: CRC16/Checksum address high byte not contained in next MHX record\n", 1, {}},
    // The first of two fed holders is patched also when the walk reads it line by line (the file's
    // first line) and the second in a batch.
    {"patch_first_holder_on_the_first_line", {"-ran", "1000,1010", "-mhx", "a.mhx", "-p", "1002"},
     {{"a.mhx", rec(0x1000, "11223344") + rec(0x1002, "5566") + rec(0x1004, std::string(26, '7')) + END}},
     "\n'0x65A3' patched in MHX file: a.mhx\n", 0,
     {{"a.mhx", rec(0x1000, "1122A365") + rec(0x1002, "5566") + rec(0x1004, std::string(26, '7')) + END}}},
    {"patch_truncated_next_record_103", {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", "1008"},
     {{"a.mhx", HDR + R1 + R2 + "S20A001009FFFF\r\n" + END}}, "ERROR#103: MHX file error\n", 1, {}},
    {"patch_non_regular_file_302", {"-mhx", "/dev/null", "-p", "1000"}, {}, 
     "ERROR#302: MHX file cannot be opened for update: /dev/null\n", 1, {}, true},
    {"patch_incomplete_block_writes_nothing", {"-ran", "1000,2000", "-mhx", "a.mhx", "-p", "1009", "-d", "p.txt"},
     {{"a.mhx", IMG}}, "ERROR#104: MHX file does not contain all Flash block data\n", 1, {{"p.txt", MISSING}}},
    // mhxsum stops at ERROR#104 before it would create the procedure file: no ERROR#105 follows.
    {"incomplete_block_never_tries_the_procedure_file", {"-ran", "1000,2000", "-mhx", "a.mhx", "-d", "no/p.txt"},
     {{"a.mhx", IMG}}, "ERROR#104: MHX file does not contain all Flash block data\n", 1, {}},

    // Procedure file
    {"procedure_file_after_patch", {"-ran", "1000,100A", "-mhx", "a.mhx", "-p", "1009", "-d", "p.txt"},
     {{"a.mhx", IMG}, {"p.txt", "an older and much longer procedure file\n"}}, "\n'0x29B1' patched in MHX file: a.mhx\n",
     0, {{"a.mhx", HDR + R1 + R2 + rec(0x1009, "B129") + END}, {"p.txt", "set memory /word 1009 = 29B1"}}},
    {"procedure_file_without_p_names_address_0", {"-data", "p.txt", "-ran", "1000,1003", "-mhx", "a.mhx"},
     {{"a.mhx", IMG}}, "\nGenerated CRC16: 0x5349\n", 0, {{"p.txt", "set memory /word 0 = 5349"}}},
    {"procedure_file_no_leading_zeros", {"-ran", "1000,1001", "-mhx", "a.mhx", "-d", "p.txt", "-a", "checksum"},
     {{"a.mhx", HDR + rec(0x1000, "0001") + END}}, "\nGenerated Checksum: 0x0000\n", 0,
     {{"p.txt", "set memory /word 0 = 0"}}},
    {"procedure_file_in_missing_directory_105", {"-ran", "1000,1008", "-mhx", "a.mhx", "-d", "no/p.txt"},
     {{"a.mhx", IMG}}, CRC_29B1 + "ERROR#105: Cannot create procedure file\n", 1, {}},
    {"procedure_file_empty_name_105", {"-ran", "1000,1008", "-mhx", "a.mhx", "-d", ""}, {{"a.mhx", IMG}},
     CRC_29B1 + "ERROR#105: Cannot create procedure file\n", 1, {}},
    {"read_error_is_103_never_the_end", {"-ran", "1000,1008", "-mhx", "/proc/self/mem"}, {}, "ERROR#103: MHX file error\n", 1,
     {}, true},
    {"procedure_file_full_disk_105", {"-ran", "1000,1008", "-mhx", "a.mhx", "-d", "/dev/full"}, {{"a.mhx", IMG}},
     CRC_29B1 + "ERROR#105: Cannot create procedure file\n", 1, {}, true},

    // Options file
    {"options_file_crlf", {"opts"}, {{"a.mhx", IMG}, {"opts", "-ran 1000,100A -mhx a.mhx -p 1009 -d p.txt\r\n-a checksum\r\n"}},
     "\n'0x29B1' patched in MHX file: a.mhx\n", 0,
     {{"a.mhx", HDR + R1 + R2 + rec(0x1009, "B129") + END}, {"p.txt", "set memory /word 1009 = 29B1"}}},
    {"options_file_lf_and_extra_spaces", {"opts"}, {{"a.mhx", IMG}, {"opts", "   -ran  1000,1008   -mhx a.mhx  \n"}},
     CRC_29B1, 0, {}},
    {"options_file_without_line_end", {"opts"}, {{"a.mhx", IMG}, {"opts", "-mhx a.mhx -ran 1000,1008"}}, CRC_29B1, 0, {}},
    {"options_file_last_token_only_as_value", {"opts"}, {{"a.mhx", IMG}, {"opts", "-ran 1000,1008 -mhx a.mhx -d"}},
     CRC_29B1, 0, {{"-d", MISSING}}},
    {"options_file_last_token_mhx_not_acted_on", {"opts"}, {{"a.mhx", IMG}, {"opts", "-ran 1000,1008 -mhx"}},
     "ERROR#101: MHX file name missing\n", 1, {}},
    {"options_file_question_mark_empty_program_name", {"opts"}, {{"a.mhx", IMG}, {"opts", "-? -ran 1000,1008 -mhx a.mhx"}},
     usage("") + CRC_29B1, 0, {}},
    {"options_file_tab_joined_to_ran_200", {"opts"}, {{"opts", "-ran\t1000,1008 -mhx a.mhx"}},
     "ERROR#200: Unknown option: -ran\t1000,1008\n", 1, {}},
    {"options_file_tab_joined_to_a_acts_as_a", {"opts"}, {{"a.mhx", IMG}, {"opts", "-a\tx checksum -ran 1000,1008 -mhx a.mhx"}},
     "\nGenerated Checksum: 0x01DC\n", 0, {}},
    {"options_file_first_token_no_option_silent", {"opts"}, {{"opts", "mhxsum -ran 1000,1008 -mhx a.mhx"}}, "", 1, {}},
    {"options_file_two_tokens_207", {"opts"}, {{"opts", "-mhx a.mhx\r\n"}}, "ERROR#207: Too few options in options file\n", 1,
     {}},
    {"options_file_first_line_empty_207", {"opts"}, {{"opts", "\r\n-ran 1000,1008 -mhx a.mhx\r\n"}},
     "ERROR#207: Too few options in options file\n", 1, {}},
    {"options_file_empty_106", {"opts"}, {{"opts", ""}}, "ERROR#106: Options file error\n", 1, {}},
    {"options_file_ctrl_z_first_106", {"opts"}, {{"opts", "\x1A-ran 1000,1008 -mhx a.mhx"}}, "ERROR#106: Options file error\n", 1,
     {}},
    {"options_file_missing_106", {"none.txt"}, {}, "ERROR#106: Options file error\n", 1, {}},
    {"options_file_empty_name_106", {""}, {}, "ERROR#106: Options file error\n", 1, {}},
    {"options_file_slash_path_is_an_option", {"/tmp/opts"}, {}, "ERROR#200: Unknown option: /tmp/opts\n", 1, {}},
    {"options_file_sixteen_tokens_106", {"opts"}, {{"opts", "-? -? -? -? -? -? -? -? -? -? -? -? -? -mhx a.mhx x"}},
     "ERROR#106: Options file error\n", 1, {}},
    {"options_file_long_token_106", {"opts"}, {{"opts", "-mhx " + std::string(256, 'a') + " -ran 1,2"}},
     "ERROR#106: Options file error\n", 1, {}},
    {"options_file_line_beyond_511_106", {"opts"}, {{"opts", "-ran 1000,1008 -mhx a.mhx" + std::string(487, ' ') + "-a x"}},
     "ERROR#106: Options file error\n", 1, {}},
    {"options_file_line_of_511_then_line_end", {"opts"},
     {{"a.mhx", IMG}, {"opts", "-ran 1000,1008 -mhx a.mhx" + std::string(486, ' ') + "\r\n"}}, CRC_29B1, 0, {}},
    {"options_file_fifteen_tokens", {"opts"}, {{"a.mhx", IMG}, {"opts", "-? -? -? -? -? -? -? -? -? -? -? -ran 1000,1008 -mhx a.mhx"}},
     usage("") + usage("") + usage("") + usage("") + usage("") + usage("") + usage("") + usage("") + usage("") +
         usage("") + usage("") + CRC_29B1,
     0, {}},
    {"options_file_token_of_255", {"opts"}, {{"a.mhx", IMG}, {"opts", "-ran 1000,100A -mhx a.mhx -p " + std::string(251, '0') + "1009"}},
     "\n'0x29B1' patched in MHX file: a.mhx\n", 0, {{"a.mhx", HDR + R1 + R2 + rec(0x1009, "B129") + END}}},
    {"options_file_line_of_512_106", {"opts"}, {{"a.mhx", IMG}, {"opts", "-ran 1000,1008 -mhx a.mhx" + std::string(487, ' ')}},
     "ERROR#106: Options file error\n", 1, {}},
    {"options_file_lone_cr_as_511th_character_106", {"opts"},
     {{"a.mhx", IMG}, {"opts", "-ran 1000,1008 -mhx a.mhx" + std::string(485, ' ') + "\r-a x"}}, "ERROR#106: Options file error\n",
     1, {}},
    // The character after a lone CR that fills the line is still there: the line goes on, too long.
    {"options_file_lone_cr_as_511th_character_then_one_more_106", {"opts"},
     {{"a.mhx", IMG}, {"opts", "-ran 1000,1008 -mhx a.mhx" + std::string(485, ' ') + "\rx\n"}},
     "ERROR#106: Options file error\n", 1, {}},
    // Bad input: whatever the bytes, a message or a value, never a crash
    {"bad_binary_garbage_104", {"-ran", "1000,1008", "-mhx", "a.mhx"}, {{"a.mhx", allBytes()}},
     "ERROR#104: MHX file does not contain all Flash block data\n", 1, {}},
    {"bad_nul_inside_record_reads_as_zero", {"-ran", "1000,1003", "-mhx", "a.mhx"},
     {{"a.mhx", HDR + "S20800100031" + std::string(1, '\0') + "233341D\r\n" + END}}, "\nGenerated CRC16: 0xF88C\n", 0,
     {}},
    {"bad_line_of_10000_characters", {"-ran", "1000,1008", "-mhx", "a.mhx"},
     {{"a.mhx", HDR + std::string(10000, 'F') + "\r\n" + R1 + R2 + END}}, CRC_29B1, 0, {}},
    {"bad_record_in_second_99_character_piece", {"-ran", "1000,1008", "-mhx", "a.mhx"},
     {{"a.mhx", HDR + std::string(99, 'x') + R1 + R2 + END}}, CRC_29B1, 0, {}},
    {"bad_file_ends_inside_record_even_length_104", {"-ran", "1000,1008", "-mhx", "a.mhx"},
     {{"a.mhx", HDR + R1 + "S2090010043536"}}, "ERROR#104: MHX file does not contain all Flash block data\n", 1, {}},
    {"bad_file_ends_inside_record_odd_length_103", {"-ran", "1000,1008", "-mhx", "a.mhx"},
     {{"a.mhx", HDR + R1 + "S20900100435363"}}, "ERROR#103: MHX file error\n", 1, {}},
    // The first line of a file is read line by line, not in a batch: the same rules hold there.
    {"first_line_record_without_checksum_pair_103", {"-ran", "1000,1008", "-mhx", "a.mhx"},
     {{"a.mhx", "S20800100031323334\r\n" + R2 + END}}, "ERROR#103: MHX file error\n", 1, {}},
    {"first_line_of_12_characters_is_no_record", {"-ran", "1000,1008", "-mhx", "a.mhx"},
     {{"a.mhx", "S205001000FF\r\n" + R1 + R2 + END}}, CRC_29B1, 0, {}},
    // The lines after the short one are read in a batch (100 bytes follow each).
    {"batch_after_short_record_at_address_zero", {"-ran", "1000,1008", "-mhx", "a.mhx"},
     {{"a.mhx", HDR + "S20A000000FFFF\r\n" + R1 + R2 + R3 + std::string(120, '\n') + END}}, CRC_29B1, 0, {}},
    {"bad_record_at_top_address", {"-ran", "FFFFFE,FFFFFF", "-mhx", "a.mhx"}, {{"a.mhx", HDR + "S205FFFFFF00FD\r\n"}},
     "\nGenerated CRC16: 0xE1F0\n", 0, {}},
    {"bad_check_word_past_top_address_301", {"-ran", "FFFFFE,FFFFFF", "-mhx", "a.mhx", "-p", "FFFFFF"},
     {{"a.mhx", HDR + "S206FFFFFEABCD85\r\n"}},
     "ERROR#301: CRC16/Checksum address high byte not contained in next MHX record\n", 1, {}},
    {"limits_twenty_addresses",
     {"-ran", "1000,1001,1004,1005,1008,1009,100C,100D,1010,1011,1014,1015,1018,1019,101C,101D,1020,1021,1024,1025",
      "-mhx", "a.mhx"},
     {{"a.mhx", "S206001000414266\r\nS20600100443445E\r\nS206001008454656\r\nS20600100C47484E\r\n"
                "S206001010494A46\r\nS2060010144B4C3E\r\nS2060010184D4E36\r\nS20600101C4F502E\r\n"
                "S206001020515226\r\nS20600102453541E\r\n"}},
     "\nGenerated CRC16: 0xE68C\n", 0, {}},
    {"limits_whole_address_space_incomplete_104", {"-ran", "0,FFFFFF", "-mhx", "a.mhx"}, {{"a.mhx", IMG}},
     "ERROR#104: MHX file does not contain all Flash block data\n", 1, {}},
    {"ctrl_z_inside_record_line_104", {"-ran", "1000,1008", "-mhx", "a.mhx"},
     {{"a.mhx", HDR + "S208001000\x1A" "313233341D\r\n" + R2 + END}},
     "ERROR#104: MHX file does not contain all Flash block data\n", 1, {}},
    {"ctrl_z_after_lone_cr_keeps_record", {"-ran", "1000,1003", "-mhx", "a.mhx"},
     {{"a.mhx", HDR + "S208001000313233341D\r\x1A" + R2}}, "\nGenerated CRC16: 0x5349\n", 0, {}},
    {"ctrl_z_first_byte_without_ran_ffff", {"-mhx", "a.mhx"}, {{"a.mhx", "\x1A" + IMG}}, "\nGenerated CRC16: 0xFFFF\n", 0,
     {}},
};

// An S1 record line (16-bit address) with its checksum and CR LF.
std::string s1rec(unsigned address, const std::string& data) {
    // The S1 counterpart of rec: four address digits, and a count of data bytes plus 3 for two
    // address bytes and the checksum. Sixteen data bytes give 0x13, where rec gives 0x14. The
    // address must fit in 16 bits, or the field grows and shifts the data.
    char head[16];
    snprintf(head, sizeof(head), "%02X%04X", static_cast<unsigned>(data.size() / 2 + 3), address);
    const std::string body = head + data;
    // As in rec, the sum covers the count, the address and the data, but not the type characters
    // "S1". These lines therefore carry correct checksums, and a warning about them can only come
    // from their type or their position.
    unsigned sum = 0;
    for (size_t i = 0; i < body.size(); i += 2) sum += std::stoul(body.substr(i, 2), nullptr, 16);
    char check[4];
    snprintf(check, sizeof(check), "%02X", 255 - (sum & 0xFF));
    return "S1" + body + check + "\r\n";
}

// Sixteen bytes already written as hex, so it goes to rec without hexOf. The first n bytes are its
// first 2n characters: substr(0, 28) is fourteen bytes, and substr(2) leaves out the first byte.
// All sixteen values differ, so bytes that are swapped, lost or counted twice change the result.
const std::string D16 = "00112233445566778899AABBCCDDEEFF";

// Records of up to 16 bytes of D16 from address u32First through u32Last.
std::string records(unsigned u32First, unsigned u32Last) {
    // The last record is cut to end exactly at u32Last. records(0x10000, 0x1007E) gives eight
    // records, the last at 0x10070 with 15 bytes, so 0x1007F stays empty, which is the hole the
    // word-end row needs. When u32Last lies below u32First the result is empty.
    std::string out;
    // Steps by a full record from u32First, so the records are aligned to 16 only when u32First
    // is. The loop ends because address passes u32Last, which must therefore lie at least 16 below
    // the largest unsigned value.
    for (unsigned address = u32First; address <= u32Last; address += 16)
        out += rec(address, D16.substr(0, 2 * std::min(16u, u32Last - address + 1)));
    return out;
}

// mhxinfo's report on one pitfall each: the exact standard output, standard error and exit status.
struct InfoCase {
    // Serves as the GoogleTest parameter name as well, with the same limits as the name of a Case:
    // unique in its table, and only letters, digits and underscores.
    const char* name;
    // The complete arguments after argv[0], with -mhx and its file name, unlike those of an
    // InfoFact. The report repeats them in its "fix all" line, so their order and spelling show up
    // again in the expected output.
    std::vector<std::string> args;
    std::vector<FileBytes> files;  // never changed
    // The whole text report, compared as one string. Any change of wording, padding or order in
    // mhxinfo has to be followed here. The program's name in the "fix all" line is the argv[0] the
    // test passes, which is "mhxinfo".
    std::string out;
    std::string err;
    // In these rows 0 stands for a report without warnings, 2 for one with warnings, and 3 for an
    // image whose check word a target would reject. The JSON and HTML runs of the same row must
    // end with the same number.
    int status;
};

// Besides the exact text comparison, these rows feed the test of the JSON warnings and the test
// that runs each printed fix, so a new row must hold there too. The figures of a block add up: in
// the first row 127 bytes up to 0x1007E and 16192 from 0x100C0 make 16319 counted, and with 65
// bytes of hole that is the block size of 16384.
const InfoCase infoCases[] = {
    // A hole starting on the last address of a 64-address word inside a picture cell (cells of 256
    // addresses here): its run starts there, not on the next word.
    {"hole_from_a_word_end", {"-ran", "10000,13FFF", "-mhx", "wordend.mhx"},
     {{"wordend.mhx", HDR + records(0x10000, 0x1007E) + records(0x100C0, 0x13FFF) + END}},
     "image: wordend.mhx\n"
         "value: CRC16 0xF6FC\n"
         "  mhxsum would print: Generated CRC16: 0xF6FC\n"
         "target: CRC16 0x462F (what a target reading its Flash computes; 0xFF where the image holds nothing): differs from mhxsum's value\n"
         "block 1: 0x010000-0x013FFF, 16384 bytes\n"
         "  counted                16319\n"
         "  check word                 0 (left out)\n"
         "  held, not counted          0\n"
         "  holes                     65 in 1 run: 0x01007F-0x0100BF\n"
         "  held by S2 records     16319\n"
         "  entered at line 2, completed at line 1021\n"
         "  [:###############################################################]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "check word: 0x000000-0x000001 (no -p)\n"
         "  low  byte: in no data record\n"
         "  high byte: in no data record\n"
         "file: 1022 lines, line ends: CR LF; S0 1 S2 1020 S8 1\n"
         "  header: \"HDR\"\n"
         "warning: block 1: 65 bytes in 1 hole, which mhxsum skips and a target reads as 0xFF; fill them\n"
         "  fix: srec_cat wordend.mhx -fill 0xFF 0x10000 0x14000 -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=32 -Output_Block_Alignment\n"
         "warning: a target computes 0x462F, not mhxsum's 0xF6FC: the target reads 65 bytes that mhxsum counts otherwise or not at all, the first at 0x1007F; the warnings of the causes say what to change\n"
         "fix all: mhxinfo --fix fixed.mhx -ran 10000,13FFF -mhx wordend.mhx\n",
     "", 2},
    {"out_of_order", {"-ran", "1000,101F", "-mhx", "order.mhx"},
     {{"order.mhx", HDR + rec(0x1010, D16) + rec(0x1000, D16) + END}},
     "image: order.mhx\n"
         "value: CRC16 0x7842\n"
         "  mhxsum would print: Generated CRC16: 0x7842\n"
         "target: CRC16 0x8D2B (what a target reading its Flash computes; 0xFF where the image holds nothing): differs from mhxsum's value\n"
         "block 1: 0x001000-0x00101F, 32 bytes\n"
         "  counted                   16\n"
         "  check word                 0 (left out)\n"
         "  held, not counted         16\n"
         "           16 read after the block was complete\n"
         "  holes                      0\n"
         "  held by S2 records        32\n"
         "  entered at line 2, completed at line 2\n"
         "  [!!!!!!!!!!!!!!!!################]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "check word: 0x000000-0x000001 (no -p)\n"
         "  low  byte: in no data record\n"
         "  high byte: in no data record\n"
         "file: 4 lines, line ends: CR LF; S0 1 S2 2 S8 1\n"
         "  header: \"HDR\"\n"
         "  records out of address order: 1, the first at line 3\n"
         "warning: block 1: 16 bytes read after the block was complete are not counted (records out of order or repeated); sort the image\n"
         "  fix: srec_cat -multiple order.mhx -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=32 -Output_Block_Alignment\n"
         "warning: a target computes 0x8D2B, not mhxsum's 0x7842: the target reads 16 bytes that mhxsum counts otherwise or not at all, the first at 0x1000; the warnings of the causes say what to change\n"
         "warning: 1 record out of ascending address order, the first at line 3; the walk counts in file order: sort them\n"
         "  fix: srec_cat -multiple order.mhx -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=32 -Output_Block_Alignment\n"
         "fix all: mhxinfo --fix fixed.mhx -ran 1000,101F -mhx order.mhx\n",
     "", 2},
    {"s1_records", {"-ran", "1000,101F", "-mhx", "s1.s19"},
     {{"s1.s19", HDR + s1rec(0x1000, D16) + rec(0x1010, D16) + END}},
     "image: s1.s19\n"
         "value: CRC16 0x7842\n"
         "  mhxsum would print: Generated CRC16: 0x7842\n"
         "target: CRC16 0x8D2B (what a target reading its Flash computes; 0xFF where the image holds nothing): differs from mhxsum's value\n"
         "block 1: 0x001000-0x00101F, 32 bytes\n"
         "  counted                   16\n"
         "  check word                 0 (left out)\n"
         "  held, not counted         16\n"
         "           16 in S1 or S3 records\n"
         "  holes                      0\n"
         "  held by S2 records        16\n"
         "  entered at line 3, completed at line 3\n"
         "  [!!!!!!!!!!!!!!!!################]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "check word: 0x000000-0x000001 (no -p)\n"
         "  low  byte: in no data record\n"
         "  high byte: in no data record\n"
         "file: 4 lines, line ends: CR LF; S0 1 S1 1 S2 1 S8 1\n"
         "  header: \"HDR\"\n"
         "  S1 and S3 data: 0x001000-0x00100F\n"
         "warning: block 1: 16 bytes in S1 or S3 records, which mhxsum does not read; convert them to S2\n"
         "  fix: srec_cat s1.s19 -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=32 -Output_Block_Alignment\n"
         "warning: a target computes 0x8D2B, not mhxsum's 0x7842: the target reads 16 bytes that mhxsum counts otherwise or not at all, the first at 0x1000; the warnings of the causes say what to change\n"
         "fix all: mhxinfo --fix fixed.mhx -ran 1000,101F -mhx s1.s19\n",
     "", 2},
    {"holes", {"-ran", "1000,101F", "-mhx", "holes.mhx"},
     {{"holes.mhx", HDR + rec(0x1000, D16.substr(0, 16)) + rec(0x1010, D16) + END}},
     "image: holes.mhx\n"
         "value: CRC16 0xDE6A\n"
         "  mhxsum would print: Generated CRC16: 0xDE6A\n"
         "target: CRC16 0xC596 (what a target reading its Flash computes; 0xFF where the image holds nothing): differs from mhxsum's value\n"
         "block 1: 0x001000-0x00101F, 32 bytes\n"
         "  counted                   24\n"
         "  check word                 0 (left out)\n"
         "  held, not counted          0\n"
         "  holes                      8 in 1 run: 0x001008-0x00100F\n"
         "  held by S2 records        24\n"
         "  entered at line 2, completed at line 3\n"
         "  [########........################]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "check word: 0x000000-0x000001 (no -p)\n"
         "  low  byte: in no data record\n"
         "  high byte: in no data record\n"
         "file: 4 lines, line ends: CR LF; S0 1 S2 2 S8 1\n"
         "  header: \"HDR\"\n"
         "warning: block 1: 8 bytes in 1 hole, which mhxsum skips and a target reads as 0xFF; fill them\n"
         "  fix: srec_cat holes.mhx -fill 0xFF 0x1000 0x1020 -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=32 -Output_Block_Alignment\n"
         "warning: a target computes 0xC596, not mhxsum's 0xDE6A: the target reads 8 bytes that mhxsum counts otherwise or not at all, the first at 0x1008; the warnings of the causes say what to change\n"
         "fix all: mhxinfo --fix fixed.mhx -ran 1000,101F -mhx holes.mhx\n",
     "", 2},
    {"record_at_address_zero", {"-ran", "2,1F", "-mhx", "zero.mhx"},
     {{"zero.mhx", HDR + rec(0, D16) + rec(0x10, D16) + END}},
     "image: zero.mhx\n"
         "value: CRC16 0x7842\n"
         "  mhxsum would print: Generated CRC16: 0x7842\n"
         "target: CRC16 0xBB93 (what a target reading its Flash computes; 0xFF where the image holds nothing): differs from mhxsum's value\n"
         "block 1: 0x000002-0x00001F, 30 bytes\n"
         "  counted                   16\n"
         "  check word                 0 (left out)\n"
         "  held, not counted         14\n"
         "           14 in a record at load address 0\n"
         "  holes                      0\n"
         "  held by S2 records        16\n"
         "  entered at line 3, completed at line 3\n"
         "  [!!!!!!!!!!!!!!################]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "check word: 0x000000-0x000001 (no -p)\n"
         "  low  byte: in no data record\n"
         "  high byte: in no data record\n"
         "file: 4 lines, line ends: CR LF; S0 1 S2 2 S8 1\n"
         "  header: \"HDR\"\n"
         "warning: block 1: 14 bytes in a record at load address 0, which mhxsum never reads; no command: decide whether the block starts after that record or the data move\n"
         "warning: a target computes 0xBB93, not mhxsum's 0x7842: the target reads 14 bytes that mhxsum counts otherwise or not at all, the first at 0x2; the warnings of the causes say what to change\n"
         "fix all: none (no warning left has a command)\n",
     "", 2},
    {"completing_record_holds_next_block", {"-ran", "1000,100F,1010,101F", "-mhx", "cut.mhx"},
     {{"cut.mhx", HDR + rec(0x1000, D16 + D16) + rec(0x1020, "AA") + END}},
     "image: cut.mhx\n"
         "value: CRC16 0x7842\n"
         "  mhxsum would print: Generated CRC16: 0x7842\n"
         "target: CRC16 0x8D2B (what a target reading its Flash computes; 0xFF where the image holds nothing): differs from mhxsum's value\n"
         "block 1: 0x001000-0x00100F, 16 bytes\n"
         "  counted                   16\n"
         "  check word                 0 (left out)\n"
         "  held, not counted          0\n"
         "  holes                      0\n"
         "  held by S2 records        16\n"
         "  entered at line 2, completed at line 2\n"
         "  [################]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "block 2: 0x001010-0x00101F, 16 bytes\n"
         "  counted                    0\n"
         "  check word                 0 (left out)\n"
         "  held, not counted         16\n"
         "           16 in the record that completed an earlier block\n"
         "  holes                      0\n"
         "  held by S2 records        16\n"
         "  entered at line 3, completed at line 3\n"
         "  [!!!!!!!!!!!!!!!!]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "check word: 0x000000-0x000001 (no -p)\n"
         "  low  byte: in no data record\n"
         "  high byte: in no data record\n"
         "file: 4 lines, line ends: CR LF; S0 1 S2 2 S8 1\n"
         "  header: \"HDR\"\n"
         "  S2 data: 0x001000-0x001020\n"
         "  S2 data outside the blocks: 1 byte in 1 stretch, the first 0x001020-0x001020\n"
         "warning: block 2: 16 bytes not counted: line 2 holds the last address of block 1 and reaches into block 2, and a record completes one block only; cut the records at block boundaries\n"
         "  fix: srec_cat cut.mhx -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=16 -Output_Block_Alignment\n"
         "warning: a target computes 0x8D2B, not mhxsum's 0x7842: the target reads 16 bytes that mhxsum counts otherwise or not at all, the first at 0x1010; the warnings of the causes say what to change\n"
         "fix all: mhxinfo --fix fixed.mhx -ran 1000,100F,1010,101F -mhx cut.mhx\n",
     "", 2},
    {"check_word_twice_and_not_held", {"-ran", "1000,1003", "-mhx", "twice.mhx", "-p", "1002"},
     {{"twice.mhx", HDR + rec(0x1000, "1122") + rec(0x1002, "FFFF") + rec(0x1002, "FFFF") + END}},
     "image: twice.mhx\n"
         "value: CRC16 0x296D\n"
         "  mhxsum would patch it at 0x1002: '0x296D' patched in MHX file: twice.mhx\n"
         "target: CRC16 0x296D (what a target reading its Flash computes; 0xFF where the image holds nothing): the same as mhxsum's value\n"
         "block 1: 0x001000-0x001003, 4 bytes\n"
         "  counted                    2\n"
         "  check word                 2 (left out)\n"
         "  held, not counted          0\n"
         "  holes                      0\n"
         "  held by S2 records         4\n"
         "  entered at line 2, completed at line 3\n"
         "  [##cc]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "check word: 0x001002-0x001003, inside block 1 (left out)\n"
         "  low  byte: line 3 (0xFF) 4 (0xFF) (held again later)\n"
         "  high byte: line 3 (0xFF) 4 (0xFF) (held again later)\n"
         "  value in the file: 0xFFFF, not mhxsum's value\n"
         "  the target finds 0xFFFF (low byte first, 0xFF where no record writes): not its value, so it rejects the image\n"
         "file: 5 lines, line ends: CR LF; S0 1 S2 3 S8 1\n"
         "  header: \"HDR\"\n"
         "  records out of address order: 1, the first at line 4\n"
         "warning: 1 record out of ascending address order, the first at line 4; the walk counts in file order: sort them\n"
         "  fix: srec_cat -multiple twice.mhx -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=4 -Output_Block_Alignment\n"
         "warning: the check word's low byte is held by 2 records, the first at lines 3 and 4; mhxsum patches only one, and a loader writing in file order keeps the last; the fix keeps the last and writes each address once\n"
         "  fix: srec_cat -multiple twice.mhx -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=4 -Output_Block_Alignment\n"
         "warning: the check word at 0x1002 holds 0xFFFF as a loader leaves it (low byte first), not the target's value 0x296D: a target rejects the image; patch a copy\n"
         "  fix: srec_cat -multiple twice.mhx -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=4 -Output_Block_Alignment && mhxsum -ran 1000,1003 -p 1002 -mhx fixed.mhx\n"
         "fix all: mhxinfo --fix fixed.mhx -ran 1000,1003 -mhx twice.mhx -p 1002\n",
     "", 3},
    {"wrong_checksum", {"-ran", "1000,100F", "-mhx", "badsum.mhx"},
     {{"badsum.mhx", HDR + rec(0x1000, D16).substr(0, 42) + "00\r\n" + END}},
     "image: badsum.mhx\n"
         "value: CRC16 0x7842\n"
         "  mhxsum would print: Generated CRC16: 0x7842\n"
         "target: CRC16 0x7842 (what a target reading its Flash computes; 0xFF where the image holds nothing): the same as mhxsum's value\n"
         "block 1: 0x001000-0x00100F, 16 bytes\n"
         "  counted                   16\n"
         "  check word                 0 (left out)\n"
         "  held, not counted          0\n"
         "  holes                      0\n"
         "  held by S2 records        16\n"
         "  entered at line 2, completed at line 2\n"
         "  [################]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "check word: 0x000000-0x000001 (no -p)\n"
         "  low  byte: in no data record\n"
         "  high byte: in no data record\n"
         "file: 3 lines, line ends: CR LF; S0 1 S2 1 S8 1\n"
         "  header: \"HDR\"\n"
         "  wrong checksums: 1, the first at line 2\n"
         "warning: 1 record with a wrong checksum, the first at line 2; mhxsum does not check them, but a loader rejects them: if the data are right, the fix writes fresh checksums; if not, rebuild the image\n"
         "  fix: srec_cat badsum.mhx -ignore-checksums -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=16 -Output_Block_Alignment\n"
         "fix all: none (1 data record with a wrong checksum (the first at line 2): the data may be damaged; rebuild the image, or, if the data are right, --allow bad_checksum)\n",
     "", 2},
    {"overlapping_records_counted_twice", {"-ran", "1000,1005", "-mhx", "overlap.mhx"},
     {{"overlap.mhx", HDR + rec(0x1000, "11223344") + rec(0x1002, "33445566") + END}},
     "image: overlap.mhx\n"
         "value: CRC16 0xB73C\n"
         "  mhxsum would print: Generated CRC16: 0xB73C\n"
         "target: CRC16 0x9671 (what a target reading its Flash computes; 0xFF where the image holds nothing): differs from mhxsum's value\n"
         "block 1: 0x001000-0x001005, 6 bytes\n"
         "  counted                    6\n"
         "  check word                 0 (left out)\n"
         "  held, not counted          0\n"
         "  holes                      0\n"
         "  held by S2 records         6\n"
         "  entered at line 2, completed at line 3\n"
         "  [######]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "check word: 0x000000-0x000001 (no -p)\n"
         "  low  byte: in no data record\n"
         "  high byte: in no data record\n"
         "file: 4 lines, line ends: CR LF; S0 1 S2 2 S8 1\n"
         "  header: \"HDR\"\n"
         "  records out of address order: 1, the first at line 3\n"
         "warning: block 1: 2 bytes counted more than once (records that overlap); a loader keeps the bytes of the last record in file order, and so does the fix, which writes each address once\n"
         "  fix: srec_cat -multiple overlap.mhx -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=2 -Output_Block_Alignment\n"
         "warning: a target computes 0x9671, not mhxsum's 0xB73C: mhxsum counts 2 bytes more than once, where records overlap; the warnings of the causes say what to change\n"
         "warning: 1 record out of ascending address order, the first at line 3; the walk counts in file order: sort them\n"
         "  fix: srec_cat -multiple overlap.mhx -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=2 -Output_Block_Alignment\n"
         "fix all: mhxinfo --fix fixed.mhx -ran 1000,1005 -mhx overlap.mhx\n",
     "", 2},
    {"ctrl_z_with_more_after_it", {"-ran", "1000,100F", "-mhx", "ctrlz.mhx"},
     {{"ctrlz.mhx", HDR + rec(0x1000, D16) + "\x1A" + rec(0x1010, D16)}},
     "image: ctrlz.mhx\n"
         "value: CRC16 0x7842\n"
         "  mhxsum would print: Generated CRC16: 0x7842\n"
         "target: CRC16 0x7842 (what a target reading its Flash computes; 0xFF where the image holds nothing): the same as mhxsum's value\n"
         "block 1: 0x001000-0x00100F, 16 bytes\n"
         "  counted                   16\n"
         "  check word                 0 (left out)\n"
         "  held, not counted          0\n"
         "  holes                      0\n"
         "  held by S2 records        16\n"
         "  entered at line 2, completed at line 2\n"
         "  [################]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "check word: 0x000000-0x000001 (no -p)\n"
         "  low  byte: in no data record\n"
         "  high byte: in no data record\n"
         "file: 2 lines, line ends: CR LF; S0 1 S2 1\n"
         "  header: \"HDR\"\n"
         "  0x1A at offset 64 ends the file; bytes follow it\n"
         "warning: a 0x1A at offset 64 ends the file for mhxsum; what follows it is not read; no command: decide whether what follows belongs to the image\n"
         "fix all: none (no warning left has a command)\n",
     "", 2},
    {"last_record_without_line_end", {"-ran", "1000,100F", "-mhx", "nle.mhx"},
     {{"nle.mhx", HDR + rec(0x1000, D16) + rec(0x1010, D16, "")}},
     "image: nle.mhx\n"
         "value: CRC16 0x7842\n"
         "  mhxsum would print: Generated CRC16: 0x7842\n"
         "target: CRC16 0x7842 (what a target reading its Flash computes; 0xFF where the image holds nothing): the same as mhxsum's value\n"
         "block 1: 0x001000-0x00100F, 16 bytes\n"
         "  counted                   16\n"
         "  check word                 0 (left out)\n"
         "  held, not counted          0\n"
         "  holes                      0\n"
         "  held by S2 records        16\n"
         "  entered at line 2, completed at line 2\n"
         "  [################]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "check word: 0x000000-0x000001 (no -p)\n"
         "  low  byte: in no data record\n"
         "  high byte: in no data record\n"
         "file: 3 lines, line ends: CR LF; S0 1 S2 2\n"
         "  header: \"HDR\"\n"
         "  the last line has no line end\n"
         "warning: the last line, an S2 record, has no line end, so mhxsum does not read it; rewrite the image\n"
         "  fix: srec_cat nle.mhx -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=16 -Output_Block_Alignment\n"
         "fix all: mhxinfo --fix fixed.mhx -ran 1000,100F -mhx nle.mhx\n",
     "", 2},
    {"record_for_a_block_already_complete", {"-ran", "1000,101F,2000,200F", "-mhx", "late.mhx"},
     {{"late.mhx", HDR + rec(0x1010, D16) + rec(0x1000, D16) + rec(0x2000, D16) + END}},
     "image: late.mhx\n"
         "value: CRC16 0x8D2B\n"
         "  mhxsum would print: Generated CRC16: 0x8D2B\n"
         "target: CRC16 0x7A3E (what a target reading its Flash computes; 0xFF where the image holds nothing): differs from mhxsum's value\n"
         "block 1: 0x001000-0x00101F, 32 bytes\n"
         "  counted                   16\n"
         "  check word                 0 (left out)\n"
         "  held, not counted         16\n"
         "           16 read after the block was complete\n"
         "  holes                      0\n"
         "  held by S2 records        32\n"
         "  entered at line 2, completed at line 2\n"
         "  [!!!!!!!!!!!!!!!!################]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "block 2: 0x002000-0x00200F, 16 bytes\n"
         "  counted                   16\n"
         "  check word                 0 (left out)\n"
         "  held, not counted          0\n"
         "  holes                      0\n"
         "  held by S2 records        16\n"
         "  entered at line 4, completed at line 4\n"
         "  [################]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "check word: 0x000000-0x000001 (no -p)\n"
         "  low  byte: in no data record\n"
         "  high byte: in no data record\n"
         "file: 5 lines, line ends: CR LF; S0 1 S2 3 S8 1\n"
         "  header: \"HDR\"\n"
         "  records out of address order: 1, the first at line 3\n"
         "warning: block 1: 16 bytes read after the block was complete are not counted (records out of order or repeated); sort the image\n"
         "  fix: srec_cat -multiple late.mhx -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=16 -Output_Block_Alignment\n"
         "warning: a target computes 0x7A3E, not mhxsum's 0x8D2B: the target reads 16 bytes that mhxsum counts otherwise or not at all, the first at 0x1000; the warnings of the causes say what to change\n"
         "warning: 1 record out of ascending address order, the first at line 3; the walk counts in file order: sort them\n"
         "  fix: srec_cat -multiple late.mhx -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=16 -Output_Block_Alignment\n"
         "fix all: mhxinfo --fix fixed.mhx -ran 1000,101F,2000,200F -mhx late.mhx\n",
     "", 2},
    {"clean_image_exit_0", {"-ran", "1000,100F", "-mhx", "clean.mhx"},
     {{"clean.mhx", HDR + rec(0x1000, D16) + END}},
     "image: clean.mhx\n"
         "value: CRC16 0x7842\n"
         "  mhxsum would print: Generated CRC16: 0x7842\n"
         "target: CRC16 0x7842 (what a target reading its Flash computes; 0xFF where the image holds nothing): the same as mhxsum's value\n"
         "block 1: 0x001000-0x00100F, 16 bytes\n"
         "  counted                   16\n"
         "  check word                 0 (left out)\n"
         "  held, not counted          0\n"
         "  holes                      0\n"
         "  held by S2 records        16\n"
         "  entered at line 2, completed at line 2\n"
         "  [################]\n"
         "   # counted  . hole  : counted with holes  ! held, not counted  c check word\n"
         "check word: 0x000000-0x000001 (no -p)\n"
         "  low  byte: in no data record\n"
         "  high byte: in no data record\n"
         "file: 3 lines, line ends: CR LF; S0 1 S2 1 S8 1\n"
         "  header: \"HDR\"\n"
         "warnings: none\n",
     "", 0},
};

// Any S-record line: the type, the address in addressBytes bytes, the data in hex; checksum and CR LF.
std::string anyRec(const std::string& type, int addressBytes, unsigned address, const std::string& data) {
    // The address width is passed as a printf argument: two digits for each address byte, filled
    // with zeros. With four address bytes the count and address take ten characters and the NUL,
    // which the buffer holds. The count is data bytes plus addressBytes plus 1 for the checksum.
    char head[16];
    snprintf(head, sizeof(head), "%02X%0*X", static_cast<unsigned>(data.size() / 2 + addressBytes + 1), 2 * addressBytes,
             address);
    // Data may be empty, as for termination and count records; the sum then covers just the count
    // and the address. anyRec("S8", 3, 0x1000, "") adds 04 and 10 to 0x14 and ends in EB, so the
    // line is S804001000EB.
    const std::string body = head + data;
    unsigned sum = 0;
    for (size_t i = 0; i < body.size(); i += 2) sum += std::stoul(body.substr(i, 2), nullptr, 16);
    char check[4];
    snprintf(check, sizeof(check), "%02X", 255 - (sum & 0xFF));
    // The type is not looked at, so the caller must pair it with the right address width: 2 for
    // S0, S1 and S5, 3 for S8, 4 for S3. A mismatch gives a line whose checksum is right but whose
    // fields a reader splits elsewhere.
    return type + body + check + "\r\n";
}

// One fact of mhxinfo's report each, on the smallest image that shows it: lines the text report must
// hold, whole, and texts it must not hold anywhere.
struct InfoFact {
    // The parameter name of the test, under the same limits as in the other tables. It also leads
    // the failure messages, since the report alone does not tell which row was run.
    const char* name;
    std::vector<std::string> args;  // before "-mhx f.mhx"
    // The content of f.mhx. The test compares it with the file after the run as well, so each row
    // also proves that making a report leaves the image alone.
    std::string image;
    // Each entry is searched for with a line feed before and after it, so leading blanks and the
    // end of the line count. An entry may contain line feeds itself to demand lines that follow
    // one another.
    std::vector<std::string> lines;
    // These are searched for as plain parts of the standard output, not as whole lines. A short
    // piece such as "S1 or S3" thus rules out every sentence that contains it.
    std::vector<std::string> absent;
};

// Character 42 is where the checksum pair of a record with sixteen data bytes begins: 2 for the
// type, 2 for the count, 6 for the address and 32 for the data. The cut removes the pair and the
// line end, and both are written anew. The bytes add up to 0x81C, so the right pair is 0xFF - 0x1C
// = E3.
const std::string WRONG_SUM_1000 = rec(0x1000, D16).substr(0, 42) + "00\r\n";  // the right one is E3
// The same data one record further on: the address adds 0x10 to the sum, which becomes 0x82C, and
// the right checksum falls from E3 to D3. Two spoiled records in a row let a test see that the
// first one is reported, not the last.
const std::string WRONG_SUM_1010 = rec(0x1010, D16).substr(0, 42) + "00\r\n";  // the right one is D3
// Repeats a piece of text: a hex pair to fill the data of a record, or a whole record line to
// write it several times. A count of zero or less gives an empty string.
std::string times(int count, const std::string& text) {
    std::string out;
    for (int i = 0; i < count; i++) out += text;
    return out;
}

// A record line whose CR LF became a lone CR, followed by more characters, so that the record is
// the first 99-character piece of a longer line.
std::string inFirstPiece(const std::string& record) {
    // Takes off exactly two characters, so the record must end in CR LF. The CR put back is an
    // ordinary character to the line rule, since only an LF ends a line; the record's own
    // characters stay in front and unchanged.
    const std::string text = record.substr(0, record.size() - 2) + "\r";
    // Pads the text to 99 characters, the most that one read returns, so that "zz" and the real
    // line end fall into the next piece. A record of sixteen bytes has 44 characters, 45 with the
    // CR, and gets 54 characters of padding. The record with its CR must not exceed 99, or the
    // subtraction wraps around.
    return text + std::string(99 - text.size(), 'y') + "zz\r\n";
}

// Records 0x1000 to 0x10FF in lines of 16 bytes, after the header: line 9 spoiled by f.
std::string runWithLine9(const std::function<std::string(const std::string&)>& f) {
    std::string out = HDR;
    for (unsigned address = 0x1000; address < 0x1100; address += 16) {
        const std::string line = rec(address, D16);
        // f gets the whole line with its CR LF and returns what stands in its place, so it can
        // change the checksum, the line end or both. The records around it remain regular, which
        // keeps the changed one in the middle of a run.
        out += address == 0x1070 ? f(line) : line;
    }
    return out + END;
}

// InfoFacts adds "-mhx f.mhx" to the arguments of each row, so the file name in expected fix
// commands has to be f.mhx. Several rows cut rec's output by position: for sixteen data bytes the
// first 42 characters end before the checksum and the first 44 before the CR LF.
const InfoFact infoFacts[] = {
    // Inside a run of records read in one batch, as in the middle of any large image.
    {"wrong_checksum_inside_a_batched_run", {"-ran", "1000,10FF"},
     runWithLine9([](const std::string& line) { return line.substr(0, line.size() - 4) + "00\r\n"; }),
     {"  wrong checksums: 1, the first at line 9"}, {}},
    {"lf_line_inside_a_batched_run", {"-ran", "1000,10FF"},
     runWithLine9([](const std::string& line) { return line.substr(0, line.size() - 2) + "\n"; }),
     {"file: 18 lines, line ends: mixed; S0 1 S2 16 S8 1", "warnings: none"}, {}},
    {"first_of_two_wrong_checksums", {"-ran", "1000,101F"}, HDR + WRONG_SUM_1000 + WRONG_SUM_1010 + END,
     {"  wrong checksums: 2, the first at line 2"}, {}},
    {"surplus_hex_pair_is_no_wrong_checksum", {"-ran", "1000,100F"}, HDR + rec(0x1000, D16).substr(0, 44) + "AB\r\n" + END,
     {"warnings: none"}, {"wrong checksum"}},
    {"first_of_two_headers", {"-ran", "1000,100F"}, HDR + anyRec("S0", 2, 0, hexOf("ABC")) + rec(0x1000, D16) + END,
     {"  header: \"HDR\""}, {"ABC"}},
    {"del_in_header_shown_as_question_mark", {"-ran", "1000,100F"}, anyRec("S0", 2, 0, "417F42") + rec(0x1000, D16) + END,
     {"  header: \"A?B\""}, {}},
    {"s3_addresses_are_four_bytes", {"-ran", "1000,101F"}, HDR + anyRec("S3", 4, 0x1000, D16) + rec(0x1010, D16) + END,
     {"           16 in S1 or S3 records", "  holes                      0"}, {}},
    {"s1_and_s2_over_the_same_addresses_counted", {"-ran", "1000,100F"}, HDR + s1rec(0x1000, D16) + rec(0x1000, D16) + END,
     {"  counted                   16", "  held, not counted          0"}, {"S1 or S3"}},
    {"same_record_twice_counted_once", {"-ran", "1000,100F"}, HDR + times(2, rec(0x1000, D16)) + END,
     {"  counted                   16", "  held, not counted          0", "  held by S2 records        16"}, {}},
    {"check_word_as_last_byte_of_a_batched_record", {"-ran", "1000,101F", "-p", "100F"},
     HDR + rec(0x1000, D16) + rec(0x1010, D16) + END,
     {"  low  byte: line 2", "  high byte: line 3", "  straddles two records", "  value in the file: 0x00FF, not mhxsum's value"},
     {}},
    {"five_holders_of_the_check_word", {"-ran", "1000,100F", "-p", "1004"}, HDR + rec(0x1000, D16) + times(5, rec(0x1004, "FFFF")) + END,
     {"  low  byte: line 2 (0x44) 3 (0xFF) 4 (0xFF) 5 (0xFF) ... (held again later)",
      "warning: the check word's low byte is held by 6 records, the first at lines 2 and 3; mhxsum patches "
      "only one, and a loader writing in file order keeps the last; the fix keeps the last and writes each address once",
      "  fix: srec_cat -multiple f.mhx -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=16 "
      "-Output_Block_Alignment"},
     {}},
    // Without -p the check word is 0x0000-0x0001, here held twice at 0x0001: no patch, no warning.
    {"check_word_held_twice_is_no_warning_without_p", {"-ran", "1000,100F"},
     HDR + times(2, rec(0x1, "AABB")) + rec(0x1000, D16) + END, {"  high byte: line 2 (0xAA) 3 (0xAA) (held again later)"},
     {"check word's high byte is held"}},
    {"no_value_in_the_file_after_301", {"-ran", "1000,101F", "-p", "100F"}, HDR + rec(0x1000, D16) + rec(0x1011, D16) + END,
     {"  low  byte: line 2", "  high byte: in no data record"}, {"value in the file"}},
    {"record_at_address_zero_on_the_first_line", {"-ran", "2,1F"}, rec(0, D16) + rec(0x10, D16) + END,
     {"           14 in a record at load address 0", "  holes                      0"}, {}},
    // A record in the first 99-character piece of a longer line (a lone CR after it) is a record
    // line for every fact, as it is for the walk: its address order, and its reason at address 0.
    // A long S0 line (a linker's path) is one line: the numbers after it are an editor's, and the
    // header is there in full.
    {"long_header_line_is_one_line", {"-ran", "1000,101F"},
     anyRec("S0", 2, 0, times(120, "70")) + rec(0x1010, D16) + rec(0x1000, D16) + END,
     {"file: 4 lines, line ends: CR LF; S0 1 S2 2 S8 1", "  header: \"" + std::string(120, 'p') + "\"",
      "  records out of address order: 1, the first at line 3", "  lines over 98 characters: 1, the first at line 1"},
     {}},
    {"record_in_the_first_piece_of_a_long_line_is_in_order_facts", {"-ran", "1000,101F"},
     HDR + rec(0x1010, D16) + inFirstPiece(rec(0x1000, D16)) + END,
     {"  records out of address order: 1, the first at line 3",
      "file: 4 lines, line ends: CR LF; S0 1 S2 2 S8 1 other 1"},
     {}},
    {"record_at_address_zero_in_the_first_piece_of_a_long_line", {"-ran", "2,1F"},
     HDR + inFirstPiece(rec(0, D16)) + rec(0x10, D16) + END,
     {"           14 in a record at load address 0", "  holes                      0"}, {}},
    // An address held by an S1 or S3 record and by an S2 data record takes the S2 record's reason.
    {"s2_reason_over_an_earlier_s3_record", {"-ran", "1000,1007,1008,100F"},
     anyRec("S3", 4, 0x1008, "0809") + rec(0x1000, "00010203040506070809") + rec(0x100A, "0A0B0C0D0E0F") + END,
     {"            2 in the record that completed an earlier block", "  held by S2 records         8"},
     {"S1 or S3 records"}},
    {"procedure_file_that_cannot_be_created", {"-ran", "1000,100F", "-d", "no/p.txt"}, HDR + rec(0x1000, D16) + END,
     {"  procedure file no/p.txt: mhxsum cannot create it, and ends with ERROR#105 (standard error)"}, {"not written"}},
    // S2 lines that are no record by the line rule, which mhxsum skips without a word.
    {"skipped_line_of_a_length_no_record_has", {"-ran", "1000,101F"},
     HDR + rec(0x1000, D16).substr(0, 44) + " \r\n" + rec(0x1010, D16) + END,
     {"  S2 lines that are no record: 1, the first at line 2 (a length no record has)",
      "warning: 1 S2 line that mhxsum reads as no record (the first, at line 2, has a length no record has): mhxsum "
      "skips them without a word, and their bytes are not in the value; no command: mend them with the tool "
      "that wrote the image"},
     {}},
    {"skipped_lines_with_a_count_of_other_characters", {"-ran", "1000,101F"},
     HDR + "S2G50010004100\r\n" + "S2040010005B\r\n" + rec(0x1000, D16) + END,
     {"  S2 lines that are no record: 2, the first at line 2 (a count that is not two hex digits)"}, {}},
    // No S2 record at all: what the file holds instead.
    {"no_s2_records_in_an_empty_file", {"-ran", "1000,101F"}, "",
     {"warning: the image holds no S2 record, so mhxsum counts nothing of it; it holds nothing: the file is empty"}, {}},
    {"no_s2_records_but_s1", {"-ran", "1000,101F"}, HDR + s1rec(0x1000, D16) + "S9030000FC\r\n",
     {"warning: the image holds no S2 record, so mhxsum counts nothing of it; it holds S1 or S3 records, which mhxsum "
      "does not read; convert them to S2",
      "  fix: srec_cat f.mhx -fill 0xFF 0x1000 0x1020 -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=32 "
      "-Output_Block_Alignment"},
     {}},
    {"no_s2_records_no_s_lines", {"-ran", "1000,101F"}, "s2" + rec(0x1000, D16).substr(2),
     {"warning: the image holds no S2 record, so mhxsum counts nothing of it; it holds no line that starts with S and a "
      "digit"},
     {}},
    // Data after the termination record, and its start address.
    {"data_after_the_termination_record", {"-ran", "1000,101F"},
     HDR + rec(0x1000, D16) + anyRec("S8", 3, 0x1000, "") + rec(0x1010, D16) + END,
     {"  termination record: line 3, start address 0x1000", "  data records after it: 1, the first at line 4",
      "warning: 1 data record after the termination record at line 3, the first at line 4: mhxsum reads them, but a "
      "loader may stop at the termination record; put it last"},
     {}},
    // Reading ends in ERROR#103; the report still tells what was read before, and why it ended.
    {"reading_ends_at_a_record_longer_than_a_line", {"-ran", "1000,106F"},
     HDR + rec(0x1000, D16) + rec(0x1010, D16 + D16 + D16 + D16) + END,
     {"value: none; mhxsum stops with ERROR#103 (standard error)",
      "  reading ends at line 3: an S2 record whose count claims 64 data bytes, more than a line holds (43)",
      "  counted                   16",
      "warning: line 3 holds a record of 64 data bytes, more than mhxsum reads from a line (43); write records of at "
      "most 32 bytes"},
     {"fill them"}},
    {"reading_ends_at_a_record_shorter_than_its_count", {"-ran", "1000,101F"},
     HDR + rec(0x1000, D16) + "S21400101000112233\r\n" + END,
     {"  reading ends at line 3: an S2 record shorter than its count says",
      "warning: line 3 holds an S2 record shorter than its count says, so mhxsum stops there; no command: "
      "rebuild the image with the tool that wrote it"},
     {}},
    // A block the image holds no byte of: where the data lie instead, and no fill.
    {"block_without_data_banked_against_global", {"-ran", "C000,FFFF"},
     HDR + rec(0x7FC000, D16) + rec(0x7FC010, D16) + END,
     {"  S2 data: 0x7FC000-0x7FC01F",
      "warning: block 1 (0xC000-0xFFFF) holds no byte of the image, which has S2 data at 0x7FC000-0x7FC01F; no command: "
      "decide which addresses are right (banked addresses against an image of global ones, or the other way round) "
      "and change the block or the image; a fill would only checksum 0xFF filler"},
     {"fill them"}},
    {"block_without_data_s3_only", {"-ran", "2000,20FF"}, HDR + anyRec("S3", 4, 0x08002000, D16) + "S70500000000FA\r\n",
     {"  S1 and S3 data: 0x8002000-0x800200F",
      "warning: block 1 (0x2000-0x20FF) holds no byte of the image, which has S1 and S3 data at 0x8002000-0x800200F; "
      "no command: decide which addresses are right (banked addresses against an image of global ones, or the other "
      "way round) and change the block or the image; a fill would only checksum 0xFF filler"},
     {"fill them"}},
    // The check word held by the patched record and again later: a loader keeps the later bytes, so
    // the image does not hold its value although the patched record does.
    {"patched_but_a_later_record_holds_the_check_word", {"-ran", "1000,1003", "-p", "1002"},
     HDR + rec(0x1000, "11226D29") + rec(0x1002, "FFFF") + END,
     {"  value in the file: 0x296D, already mhxsum's value",
      "  a loader writing the records in file order leaves 0xFFFF (the last records that hold it)",
      "warning: the check word at 0x1002 holds 0xFFFF as a loader leaves it (low byte first), not the target's value "
      "0x296D: a target rejects the image; patch a copy",
      "  fix: srec_cat -multiple f.mhx -o fixed.mhx -address-length=3 -crlf -Output_Block_Size=4 -Output_Block_Alignment "
      "&& mhxsum -ran 1000,1003 -p 1002 -mhx fixed.mhx"},
     {}},
    // The check word's facts describe the record mhxsum patches (line 5), not the first that holds a byte.
    {"check_word_facts_of_the_patched_record", {"-ran", "1000,100F,1020,103F", "-p", "1010"},
     rec(0x1000, std::string(32, '1')) + rec(0x1010, "AA") + rec(0x1011, std::string(30, 'B')) +
         rec(0x1020, std::string(32, '2')) + rec(0x1010, "CCDD") + rec(0x1030, std::string(32, '3')),
     {"  low  byte: line 2 (0xAA) 5 (0xCC) (held again later)", "  value in the file: 0xDDCC, not mhxsum's value"},
     {"straddles two records", "a loader writing the records"}},
    {"last_s8_line_without_line_end_is_no_warning", {"-ran", "1000,100F"}, HDR + rec(0x1000, D16) + "S804000000FB",
     {"warnings: none"}, {}},
    {"single_ctrl_z_at_the_very_end_is_no_warning", {"-ran", "1000,100F"}, HDR + rec(0x1000, D16) + END + "\x1A",
     {"warnings: none"}, {}},
};

// Returns the bytes of a file exactly as they are stored; the binary mode keeps CR LF pairs as
// they are on any platform. The tests use it for fixtures, for program output and for files that
// should not be there.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened for any reason reads as MISSING. Callers can thus compare in
    // one step both the content of a file and its absence, without a separate test for existence.
    if (!in) return MISSING;
    std::ostringstream out;
    // Copies the whole stream at once. For an empty file nothing is inserted and the string stream
    // marks a failure, but str() still returns the empty string, so an empty file stays distinct
    // from a missing one.
    out << in.rdbuf();
    return out.str();
}

// Replaces an existing file, because an output stream opened this way truncates it. The binary
// mode matters for the fixtures: their line ends, NULs and 0x1A bytes are what the rows test and
// must reach the disk unchanged.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string firstDifference(const std::string& want, const std::string& got) {
    // Counts the characters both strings share from the start: "abc" against "abd" gives 2. If one
    // string is the beginning of the other, the result is the length of the shorter one. The
    // bounds are tested before the characters, so neither string is read beyond its end.
    size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at]) at++;
    return "first difference at offset " + std::to_string(at);
}

// The programs to run: the native build's, or those named by --tool=PATH and --info=PATH (a
// package's, unpacked). So that they can run in an empty environment (env -i), the programs come
// from the arguments and every run gets the environment this runner got.
std::string toolPath = TOOL_PATH;
// Starts as the path given by the build and may be replaced by main before the tests run. runRow
// changes into the scratch folder before it starts a program, so a relative path would be looked
// up there; pass an absolute one.
std::string infoPath = INFO_PATH;

// How the tool runs: natively, or as given by the environment: run by MHXSUM_E2E_LAUNCHER (an
// .exe run by wine), printing its name as MHXSUM_E2E_PROGNAME and writing line feeds on standard
// error as CR LF when MHXSUM_E2E_CRLF is set.
struct Tool {
    // When it is set, the launcher is the program that is executed, and the tool's path becomes
    // its first argument. Tests that work on mhxinfo skip themselves in that case.
    std::string launcher;  // empty, or the program that runs the tool
    std::string path;
    bool crlfStderr;       // the platform writes line feeds as CR LF on standard error
    // The name the tool is expected to print in its usage text. It changes the expected output
    // only; what is passed as argv[0] is decided where runRow is called.
    std::string programName;
};

Tool tool() {
    // The settings of a native run. toolPath is read at each call and not stored earlier, so a
    // path given on the command line takes effect as long as main sets it before the tests start.
    Tool t{"", toolPath, false, "mhxsum"};
    if (const char* launcher = getenv("MHXSUM_E2E_LAUNCHER")) t.launcher = launcher;
    // The variable counts as set whatever its value is, even when it is empty or "0". To switch
    // the CR LF handling off it has to be absent from the environment.
    if (getenv("MHXSUM_E2E_CRLF") != nullptr) t.crlfStderr = true;
    if (const char* name = getenv("MHXSUM_E2E_PROGNAME")) t.programName = name;
    return t;
}

// Works on its own copy of the text, so the expected text in the constant tables stays as written
// for the next test. The string to look for must not be empty: an empty one is found at every
// position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The next search starts behind the inserted text. That is what allows a replacement that
    // contains the string it replaces: turning "\n" into "\r\n" would otherwise find the same line
    // feed again and go on inserting CRs for ever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Rows show by name in test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// What one run of a program on a row's files left behind.
struct Outcome {
    // The exit status of the program, or 127 when the child could not set up its files or folder
    // or could not start the program.
    int status;
    std::string out;
    std::string err;
    // The caller owns this folder: it reads the files it needs from it and then passes the outcome
    // to removeScratch. A test that stops at a failed ASSERT before that leaves the folder on
    // disk, where it can be looked at.
    std::string base;  // the scratch folder; the row's files are in base + "/w"
};

// Writes the row's files into a fresh scratch folder and runs program there with argv0 and the
// row's arguments after extraArgs.
Outcome runRow(const Case& c, const std::string& launcher, const std::string& path, const std::string& argv0,
               const std::vector<std::string>& extraArgs) {
    // mkdtemp writes the unique name over the six X characters, so this must be a writable array
    // and not a pointer to a literal. The checks in this function are EXPECT and not ASSERT,
    // because ASSERT returns without a value and cannot be used in a function that returns an
    // Outcome.
    char base[] = "/tmp/mhxsum-e2e-XXXXXX";
    EXPECT_NE(mkdtemp(base), nullptr);
    // The row's files get a folder of their own below the scratch folder. The captured output lies
    // beside it, so the program under test does not find extra files in its working folder and a
    // file named stdout could not collide with the capture.
    const std::string work = std::string(base) + "/w";
    EXPECT_EQ(mkdir(work.c_str(), 0700), 0);
    for (const auto& f : c.before) {
        // A trailing '/' marks a directory. The test for an empty name comes first because back()
        // must not be called on an empty string. The mode 0700 gives the user who runs the tests
        // the right to enter the folder and to create files in it.
        if (!f.name.empty() && f.name.back() == '/') {
            EXPECT_EQ(mkdir((work + "/" + f.name).c_str(), 0700), 0);
            continue;
        }
        writeFile(work + "/" + f.name, f.bytes);
    }

    // With a launcher the list reads: launcher, argv0, extra arguments, the row's arguments.
    // Without one, argv0 comes first. extraArgs stand before the row's arguments, so that an
    // option such as --json also works in rows whose parsing ends early at a word that is no
    // option.
    std::vector<std::string> argStrings;
    if (!launcher.empty()) argStrings.push_back(launcher);
    argStrings.push_back(argv0);
    argStrings.insert(argStrings.end(), extraArgs.begin(), extraArgs.end());
    argStrings.insert(argStrings.end(), c.args.begin(), c.args.end());
    // These pointers refer to the characters inside argStrings, so that vector has to be complete
    // before the first pointer is taken and must not change until execv. One more push_back could
    // move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    // For an empty argument &a[0] points to the terminating NUL, so the program receives a real
    // empty argument. The rows with an empty -ran, -d or options file name depend on this.
    for (auto& a : argStrings) argv.push_back(&a[0]);
    // execv takes no count; it reads the array up to a null pointer, so this entry must be the
    // last one.
    argv.push_back(nullptr);
    // Absolute paths, so the child can open them whatever its current folder is. The output goes
    // to files and not to pipes: the parent can simply wait for the end, and long output cannot
    // fill a pipe and block the child.
    const std::string outPath = std::string(base) + "/stdout";
    const std::string errPath = std::string(base) + "/stderr";
    // The file to execute, which is not the same as argv[0]: a native tool is started from its
    // path but told that it is called "mhxsum" or "mhxinfo", and it prints that name in its
    // messages.
    const std::string program = launcher.empty() ? path : launcher;

    // From here two processes run the same code. Only the child changes its folder and its
    // standard streams, so the test runner keeps its own and the next row starts from the same
    // state.
    const pid_t pid = fork();
    EXPECT_GE(pid, 0);
    if (pid == 0) {
        // Standard input is the empty device, so a program that tried to read it would get the end
        // of the file at once and not wait for a terminal.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Nothing the child meets may return from this function, since a second process would then
        // go on running the tests. _exit also skips the exit handlers and does not flush output
        // buffers copied from the parent, which would otherwise appear twice.
        if (in < 0 || out < 0 || err < 0 || chdir(work.c_str()) != 0) _exit(127);
        // The three dup2 calls come after the check of the descriptors, so a file that could not
        // be opened does not replace a standard stream. From the third call on, whatever is
        // written to standard error ends up in the captured file.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // On success this does not return, so the line after it is reached only when the program
        // could not be started. The environment of the test runner is passed on unchanged.
        execv(program.c_str(), argv.data());
        // The rows expect exit statuses from 0 to 3, so 127 cannot pass for a result: a missing or
        // unusable program fails the status comparison.
        _exit(127);
    }
    int waitStatus = 0;
    EXPECT_EQ(waitpid(pid, &waitStatus, 0), pid);
    // A program that was ended by a signal, such as a segmentation fault, has no exit status. This
    // check reports that directly with the row's name, where the status comparison alone would
    // only show a number without meaning.
    EXPECT_TRUE(WIFEXITED(waitStatus)) << c.name << ": the tool did not exit normally";
    // The captured files are read only after waitpid has returned, when the child has ended and
    // all its output is in them. Read earlier, they could be incomplete.
    return {WEXITSTATUS(waitStatus), readFile(outPath), readFile(errPath), base};
}

void removeScratch(const Outcome& outcome) {
    // The quotes guard the path in the shell command. The folder's name is the fixed start
    // followed by what mkdtemp put in, so it holds no quote of its own. Call this last: after it,
    // the paths in the outcome lead nowhere.
    const std::string cleanup = "rm -rf '" + outcome.base + "'";
    EXPECT_EQ(system(cleanup.c_str()), 0);
}

// An empty fixture: everything a row needs is in its parameter and in its own scratch folder, so
// rows do not share state and can run in any order or alone through a filter.
class EndToEnd : public testing::TestWithParam<Case> {};

// Runs one row on mhxsum and compares standard error, the exit status, the empty standard output
// and then the files. The checks are EXPECT, so one failing comparison does not hide the others
// and the scratch folder is removed either way.
TEST_P(EndToEnd, Row) {
    const Case& c = GetParam();
    const Tool t = tool();
    if (c.posixOnly && !t.launcher.empty()) GTEST_SKIP() << "needs a POSIX device";
    // A native run is told that it is called mhxsum, whatever its file is named, so the usage text
    // can be compared exactly. A launcher needs the real path in that place, because it uses it to
    // find the program to run.
    const Outcome run = runRow(c, t.launcher, t.path, t.launcher.empty() ? "mhxsum" : t.path, {});

    // The expected text is adapted, not the output, so that differences are reported in terms of
    // what the tool really wrote. Rows whose usage has an empty program name contain no "mhxsum
    // usage" and pass through unchanged.
    std::string wantErr = replaceAll(c.err, "mhxsum usage", t.programName + " usage");
    // Catches the name at the start of the usage's option line and of its last line, where a space
    // follows it. Other lines that begin with a line feed, such as "\nGenerated CRC16", do not
    // match.
    wantErr = replaceAll(wantErr, "\nmhxsum ", "\n" + t.programName + " ");
    // Each LF of the expected text gets a CR before it, so "\nGenerated CRC16: 0x29B1\n" is
    // expected as two CR LF pairs around the message. This concerns standard error only; the files
    // are still compared byte for byte.
    if (t.crlfStderr) wantErr = replaceAll(wantErr, "\n", "\r\n");
    EXPECT_EQ(run.err, wantErr) << c.name << ": " << firstDifference(wantErr, run.err);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.out, "") << c.name << ": standard output must stay empty";

    // The list begins with the files that the row says are changed, created or absent, and is then
    // filled up with the fixtures that have to stay as they were.
    std::vector<FileBytes> expected = c.after;
    for (const auto& f : c.before) {
        // A directory counts as listed from the start, because its content cannot be read as a
        // file. The name must not be empty here, as back() would have nothing to return.
        bool listed = f.name.back() == '/';
        for (const auto& a : c.after) listed = listed || a.name == f.name;
        if (!listed) expected.push_back(f);  // unchanged
    }
    for (const auto& f : expected) {
        // For an entry with the bytes MISSING, readFile gives the same text when the file is
        // absent, so presence and content need no separate branches.
        const std::string got = readFile(run.base + "/w/" + f.name);
        EXPECT_EQ(got, f.bytes) << c.name << ": file " << f.name << ", " << firstDifference(f.bytes, got);
    }
    removeScratch(run);
}

// mhxsum's result line in its standard error ("\nGenerated ...\n" or "\n'0x...' patched ...\n"),
// with its value; npos when there is none.
size_t resultLine(const std::string& err, unsigned& value) {
    // The three forms of the result line are tried in turn; the third one begins the message of a
    // patch. Each includes the leading line feed, which belongs to the message and so is not
    // counted as part of the text before it.
    for (const char* pcStart : {"\nGenerated CRC16: 0x", "\nGenerated Checksum: 0x", "\n'0x"}) {
        // rfind takes the last match, because in a run that also prints usage texts the result
        // comes after them.
        const size_t at = err.rfind(pcStart);
        if (at == std::string::npos) continue;
        // Reads exactly four hex digits after the start: "\nGenerated CRC16: 0x29B1\n" gives
        // 0x29B1, which is 10673. The later comparison with JSON needs the decimal form, since the
        // reports write values in decimal.
        value = static_cast<unsigned>(std::stoul(err.substr(at + strlen(pcStart), 4), nullptr, 16));
        // The position is that of the leading line feed, so err.substr(0, position) is exactly
        // what was printed before the result: an empty string in a plain run, the usage text in a
        // run with a help option.
        return at;
    }
    // Without a result line value keeps what the caller put there, so callers set it to 0 first
    // and use it only for rows that have a result.
    return std::string::npos;
}

// Every "size" of a block in mhxinfo's JSON equals its counted, check word, held-not-counted and
// hole figures added up.
void expectBlocksAddUp(const std::string& json, const char* pcRow) {
    // The five figures after the size are captured in the order in which the report writes them.
    // The reasons inside held_not_counted are skipped up to the closing brace, because their total
    // is already captured.
    const std::regex block("\"size\": (\\d+), \"counted\": (\\d+), \"check_word\": (\\d+),\\s*"
                           "\"held_not_counted\": \\{\"total\": (\\d+),[^}]*\\},\\s*\"holes\": \\{\"bytes\": (\\d+)");
    size_t blocks = 0;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), block); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        blocks++;
        // In the JSON form of the row with the hole at a word end, 16384 has to equal 16319 + 0 +
        // 0 + 65. An address that belonged to two of the groups, or to none of them, would break
        // the equation.
        EXPECT_EQ(std::stoul(m[1]), std::stoul(m[2]) + std::stoul(m[3]) + std::stoul(m[4]) + std::stoul(m[5]))
            << pcRow << ": " << m[0];
    }
    // A looser pattern that only recognises the start of a block. If the report changed its
    // layout, the strict pattern would match fewer blocks and the sums would pass unchecked;
    // comparing the two counts turns that into a failure. Output without blocks gives 0 on both
    // sides and passes.
    const std::regex listedBlock("\"first\": \\d+, \"last\": \\d+, \"size\"");
    const size_t listed = static_cast<size_t>(
        std::distance(std::sregex_iterator(json.begin(), json.end(), listedBlock), std::sregex_iterator()));
    EXPECT_EQ(blocks, listed) << pcRow << ": every block's figures must be read";
}

// The figures of an HTML report, as its data-* attributes: the verdict's, then each block's.
std::vector<unsigned long long> htmlFigures(const std::string& html) {
    // The list holds the exit status, the number of warnings, the value, the target's value and
    // then fourteen figures for each block. jsonFigures builds its list in the same order, so the
    // two can be compared as plain vectors.
    std::vector<unsigned long long> figures;
    // The value and the target attributes are optional in the pattern, because a run that ends in
    // an error may have neither. The two attributes before them are required: without them the
    // pattern does not match and the list starts with the blocks.
    const std::regex verdict("<section id=\"verdict\" data-exit-status=\"(\\d+)\" data-warnings=\"(\\d+)\""
                             "(?: data-value=\"(\\d+)\")?(?: data-target=\"(\\d+)\")?");
    std::smatch m;
    if (std::regex_search(html, m, verdict))
        figures = {std::stoull(m[1]), std::stoull(m[2]), m[3].matched ? std::stoull(m[3]) : 99999,
                   m[4].matched ? std::stoull(m[4]) : 99999};
    // All fourteen attributes must follow one another in this order with single spaces. A block
    // written in another way is not matched, so the list comes out shorter than the JSON one and
    // the comparison fails.
    const std::regex block("data-first=\"(\\d+)\" data-last=\"(\\d+)\" data-size=\"(\\d+)\" data-counted=\"(\\d+)\" "
                           "data-check-word=\"(\\d+)\" data-held-not-counted=\"(\\d+)\" data-after-complete=\"(\\d+)\" "
                           "data-completing-record=\"(\\d+)\" data-address-zero=\"(\\d+)\" data-s1-s3-records=\"(\\d+)\" "
                           "data-holes=\"(\\d+)\" data-hole-runs=\"(\\d+)\" data-held-by-s2=\"(\\d+)\" "
                           "data-bytes-fed=\"(\\d+)\"");
    // Group 0 is the whole match and not a figure, so the inner loop starts at 1.
    for (std::sregex_iterator it(html.begin(), html.end(), block), end; it != end; ++it)
        for (size_t i = 1; i < it->size(); i++) figures.push_back(std::stoull((*it)[i]));
    return figures;
}

// The same figures of a JSON report.
std::vector<unsigned long long> jsonFigures(const std::string& json) {
    // Takes the figures one by one with searches for their first occurrence. A figure that is not
    // found is left out and not replaced by a number, so the list gets shorter and the comparison
    // with the HTML page shows it.
    std::vector<unsigned long long> figures;
    std::smatch m;
    const std::regex status("\"exit_status\": (\\d+)");
    const std::regex value("\"value\": (\\d+|null),");
    // Counts only the warnings that the user did not allow, by the words that stand in each of
    // them between its kind and its text. That is the number the page has to give in
    // data-warnings.
    const std::regex counted("\"allowed\": false, \"text\"");
    const unsigned long long warnings = static_cast<unsigned long long>(
        std::distance(std::sregex_iterator(json.begin(), json.end(), counted), std::sregex_iterator()));
    if (std::regex_search(json, m, status)) figures.push_back(std::stoull(m[1]));
    figures.push_back(warnings);
    // A null value becomes 99999, the number htmlFigures uses for a missing attribute. A 16-bit
    // value is at most 65535, so the mark cannot be mistaken for a real result.
    if (std::regex_search(json, m, value)) figures.push_back(m[1] == "null" ? 99999 : std::stoull(m[1]));
    // The target is either an object that starts with its value or null. In the second case the
    // pattern still matches but its group does not, which is how the next line tells the two
    // apart.
    const std::regex target("\"target\": (?:\\{\"value\": (\\d+)|null)");
    if (std::regex_search(json, m, target)) figures.push_back(m[1].matched ? std::stoull(m[1]) : 99999);
    // The groups follow the order of the HTML attributes: first, last, size, counted, check word,
    // held but not counted with its four reasons, holes with their runs, held by S2, bytes fed. If
    // a figure is added to one report, both patterns have to change together.
    const std::regex block("\\{\"first\": (\\d+), \"last\": (\\d+), \"size\": (\\d+), \"counted\": (\\d+), "
                           "\"check_word\": (\\d+),\\s*\"held_not_counted\": \\{\"total\": (\\d+), \"after_complete\": (\\d+), "
                           "\"completing_record\": (\\d+), \"address_zero\": (\\d+), \"s1_s3_records\": (\\d+)\\},\\s*"
                           "\"holes\": \\{\"bytes\": (\\d+), \"runs\": (\\d+), [^}]*\\},\\s*\"held_by_s2\": (\\d+), "
                           "\"bytes_fed\": (\\d+)");
    for (std::sregex_iterator it(json.begin(), json.end(), block), end; it != end; ++it)
        for (size_t i = 1; i < it->size(); i++) figures.push_back(std::stoull((*it)[i]));
    return figures;
}

// The HTML page of a row carries the JSON report's figures, and the same exit status.
void expectHtmlAsJson(const Case& c, const Outcome& json, const char* pcArgv0) {
    // A second run of the same row in a folder of its own, this time for the HTML page. The caller
    // keeps its JSON outcome and removes that folder itself.
    const Outcome html = runRow(c, "", infoPath, pcArgv0, {"--html"});
    EXPECT_EQ(html.status, json.status) << c.name;
    const auto figures = jsonFigures(json.out);
    // Demands at least the exit status, the warnings and the value. Without this, two reports from
    // which nothing could be read would give two empty lists, and those would compare equal.
    EXPECT_GE(figures.size(), 3u) << c.name << json.out;
    EXPECT_EQ(htmlFigures(html.out), figures) << c.name;
    removeScratch(html);
}

// mhxinfo with the same arguments, through the same reader and walk: the same value, or the same
// message; nothing written. A procedure file it does not write cannot fail (ERROR#105).
class InfoAgrees : public testing::TestWithParam<Case> {};

// Compares mhxinfo with what the table says of mhxsum. The rows fall into four groups: only the
// procedure file failed, mhxsum succeeded, mhxsum ended silently, and mhxsum ended with a message.
// Each group has its own rule for the exit status and standard error.
TEST_P(InfoAgrees, Row) {
    const Case& c = GetParam();
    const Tool t = tool();
    if (!t.launcher.empty()) GTEST_SKIP() << "mhxinfo runs natively only";
    // mhxinfo is started under the name mhxsum, so that the usage text it prints carries that name
    // and can be compared with the table's text as it is.
    const Outcome run = runRow(c, "", infoPath, "mhxsum", {"--json"});
    // A run that failed before there was anything to report has status 1 and no value member, and
    // there is no page to compare for it. A run that failed later still has its report, and then
    // the HTML form is checked too.
    if (run.status != 1 || run.out.find("\"value\"") != std::string::npos) expectHtmlAsJson(c, run, "mhxsum");

    unsigned sumValue = 0;
    // For rows without a result line this is npos, and sumValue stays 0. Both are used only in the
    // branches for rows whose text holds a result.
    const size_t result = resultLine(c.err, sumValue);
    const std::string error105 = "ERROR#105: Cannot create procedure file\n";
    // True when the text ends in ERROR#105 and something stands before it, which in these rows is
    // the result line. The comparison of the sizes comes first and keeps the subtraction from
    // wrapping around for shorter texts.
    const bool procedureOnly = c.status == 1 && c.err.size() > error105.size() &&
                               c.err.compare(c.err.size() - error105.size(), error105.size(), error105) == 0;
    // A procedure file that cannot be created mhxinfo tells by access rights, as mhxsum ends: with
    // the value and ERROR#105. A full disk shows only when writing.
    const bool fullDisk = std::find(c.args.begin(), c.args.end(), "/dev/full") != c.args.end();
    // Read from the report itself, because mhxinfo judges the image as it was before any patch.
    // Most images of the patch rows do not hold their value yet, so a successful mhxsum row may
    // well end with 3 here.
    const bool targetRejects = run.out.find("\"accepts\": false") != std::string::npos;
    if (procedureOnly && !fullDisk) {
        // The target's verdict outranks the error: status 3 when the check word would be rejected,
        // otherwise the 1 that mhxsum ends with.
        EXPECT_EQ(run.status, targetRejects ? 3 : 1) << c.name << ": " << run.err;
        // mhxinfo puts the value into its report and not on standard error. The expected text is
        // therefore what stood before the result line, followed directly by the error message.
        EXPECT_EQ(run.err, c.err.substr(0, result) + error105) << c.name;
        // The comma is part of the search, so that 298 is not found at the start of 2981. The
        // value is written in decimal, as it is in the JSON report.
        EXPECT_NE(run.out.find("\"value\": " + std::to_string(sumValue) + ","), std::string::npos) << c.name;
        EXPECT_NE(run.out.find("\"error\": \"ERROR#105\""), std::string::npos) << c.name << run.out;
    } else if (c.status == 0 || procedureOnly) {
        // 3: with -p, a target rejects the check word (as before mhxsum patches it), whatever else.
        EXPECT_TRUE(targetRejects ? run.status == 3 : run.status == 0 || run.status == 2)
            << c.name << ": status " << run.status << " " << run.err;
        // Only what mhxsum printed before its result may appear, for instance the usage text after
        // a help option. The result line itself, or the message about a patch, must not be there.
        EXPECT_EQ(run.err, c.err.substr(0, result)) << c.name;
        EXPECT_NE(run.out.find("\"value\": " + std::to_string(sumValue) + ","), std::string::npos)
            << c.name << ": value " << sumValue << " not in\n" << run.out;
    } else if (c.err.empty()) {
        // Where mhxsum ends silently, mhxinfo says why.
        EXPECT_EQ(run.status, 1) << c.name;
        // rfind with the position 0 looks at the very beginning only, so this tests that the
        // message starts with the fixed words. The reason after them differs from case to case and
        // is compared exactly in the InfoOptions test.
        EXPECT_EQ(run.err.rfind("mhxinfo: mhxsum ends here with status 1 and no message: ", 0), 0u) << c.name << run.err;
    } else {
        // mhxsum's error is mhxinfo's, but for the target's verdict, which comes first.
        EXPECT_EQ(run.status, targetRejects ? 3 : 1) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name << ": " << firstDifference(c.err, run.err);
    }
    // This also holds for runs that ended in an error: if the output has no blocks, the function
    // finds none and passes.
    expectBlocksAddUp(run.out, c.name);
    // Every fixture must still have its first bytes, also in rows where mhxsum patches the image.
    // The expected files in after are not used for this, since they describe what mhxsum does.
    for (const auto& f : c.before) {
        if (f.name.back() == '/') continue;
        const std::string got = readFile(run.base + "/w/" + f.name);
        EXPECT_EQ(got, f.bytes) << c.name << ": mhxinfo changed " << f.name;
    }
    // Looks for files that only a run of mhxsum would create, such as a procedure file: they are
    // in after but not in before. mhxinfo must not leave them behind, whatever bytes the row lists
    // for them.
    for (const auto& a : c.after) {
        bool before = false;
        for (const auto& f : c.before) before = before || f.name == a.name;
        if (!before) EXPECT_EQ(readFile(run.base + "/w/" + a.name), MISSING) << c.name << ": mhxinfo wrote " << a.name;
    }
    removeScratch(run);
}

class InfoReport : public testing::TestWithParam<InfoCase> {};

// Runs a pitfall image through all three forms of the report: the text is compared as a whole,
// then the JSON figures are added up, then the HTML page is compared with the JSON. The image must
// stay as it was.
TEST_P(InfoReport, Row) {
    const InfoCase& ic = GetParam();
    if (!tool().launcher.empty()) GTEST_SKIP() << "mhxinfo runs natively only";
    // Puts the row into the form that runRow takes. The empty text, the zero and the empty list
    // fill members that runRow does not read; the expected values are taken from ic below.
    const Case c{ic.name, ic.args, ic.files, "", 0, {}};
    // argv[0] is the bare word mhxinfo, and the expected reports show that word in their "fix all"
    // line. Another name here would change the output.
    const Outcome run = runRow(c, "", infoPath, "mhxinfo", {});
    EXPECT_EQ(run.out, ic.out) << ic.name << ": " << firstDifference(ic.out, run.out) << "\n" << run.out;
    EXPECT_EQ(run.err, ic.err) << ic.name;
    EXPECT_EQ(run.status, ic.status) << ic.name;
    for (const auto& f : ic.files) EXPECT_EQ(readFile(run.base + "/w/" + f.name), f.bytes) << ic.name;
    removeScratch(run);
    // The same facts as JSON add up too.
    const Outcome json = runRow(c, "", infoPath, "mhxinfo", {"--json"});
    EXPECT_EQ(json.status, ic.status) << ic.name;
    expectBlocksAddUp(json.out, ic.name);
    expectHtmlAsJson(c, json, "mhxinfo");
    removeScratch(json);
}

// The kinds of a JSON report's warnings, in order, each with whether it carries a fix.
std::vector<std::pair<std::string, bool>> warningKinds(const std::string& json) {
    // The kinds come in the order of the report and may repeat. The flag is true when the warning
    // carries a command, so its true entries correspond one to one with the "  fix: " lines of the
    // text report.
    std::vector<std::pair<std::string, bool>> kinds;
    // The text of a warning may contain quotes, written as \" in JSON. The alternative of a plain
    // character or a backslash with any character after it skips over them, so the match ends at
    // the real closing quote and the fix that follows belongs to the same warning.
    const std::regex warning("\\{\"kind\": \"([a-z0-9_]+)\", \"allowed\": (true|false), \"text\": \"(?:[^\"\\\\]|\\\\.)*\", "
                             "\"fix\": (null|\\[)");
    for (std::sregex_iterator it(json.begin(), json.end(), warning), end; it != end; ++it)
        kinds.emplace_back((*it)[1], (*it)[3] == "[");
    return kinds;
}

// Each warning's fix and its applicability, as JSON gives them: "runs" exactly when there is a
// command; "blocked" (with why) when there would be one but it cannot run on the image; "decision"
// when the text says what to decide. On every pitfall image, and on one whose rewrite srec_cat
// cannot carry out.
TEST(InfoJson, EveryWarningSaysWhetherItsFixRuns) {
    if (!tool().launcher.empty()) GTEST_SKIP() << "mhxinfo runs natively only";
    // Matches null or an array of strings. Strings are matched as units, so a ']' inside an
    // argument does not end the array early. The whole is one group, which keeps the numbers of
    // the groups after it fixed.
    const std::string array = "(null|\\[(?:[^\\]\"]|\"(?:[^\"\\\\]|\\\\.)*\")*\\])";
    // The groups are: 1 the kind, 2 the text, 3 the fix, 4 the second command, 5 the
    // applicability, 6 the reason for a block. The checks below use these numbers, so another pair
    // of capturing brackets in the pattern would shift them.
    const std::regex warning("\\{\"kind\": \"([a-z0-9_]+)\", \"allowed\": (?:true|false), \"text\": \"((?:[^\"\\\\]|\\\\.)*)\", "
                             "\"fix\": " + array + ", \"fix_then\": " + array +
                             ", \"applicability\": \"([a-z]+)\"(, \"blocked_by\": \"srec_cat_cannot_read\")?\\}");
    std::vector<Case> rows;
    for (const InfoCase& ic : infoCases) rows.push_back(Case{ic.name, ic.args, ic.files, "", 0, {}});
    // Two records in the wrong order call for a rewrite, and the line S2030010FF stands in its
    // way: its ten characters are fewer than the 15 that the shortest record needs. This row
    // supplies the "blocked" case that the last check of the test asks for.
    rows.push_back(Case{"rewrite_blocked_by_a_line_that_is_no_record", {"-ran", "1000,101F", "-mhx", "f.mhx"},
                        {{"f.mhx", HDR + rec(0x1010, D16) + rec(0x1000, D16) + "S2030010FF\r\n" + END}}, "", 0, {}});
    std::map<std::string, int> seen;
    for (const Case& row : rows) {
        const Outcome json = runRow(row, "", INFO_PATH, INFO_PATH, {"--json"});
        // Only the part of the report with the warnings is examined. It starts at the member's
        // name and ends at the closing bracket that stands on a line of its own with two blanks
        // before it, so this depends on the layout of the report.
        const size_t warnings = json.out.find("\"warnings\": [");
        // ASSERT, because the text cut out below would make no sense without a start position.
        ASSERT_NE(warnings, std::string::npos) << row.name;
        const std::string list = json.out.substr(warnings, json.out.find("\n  ]", warnings) - warnings);
        size_t matched = 0;
        for (std::sregex_iterator it(list.begin(), list.end(), warning), end; it != end; ++it, matched++) {
            const std::string applicability = (*it)[5];
            seen[applicability]++;
            // The condition and the content have to agree in both directions: a command without
            // "runs" fails, and "runs" without a command fails as well.
            EXPECT_EQ(applicability == "runs", (*it)[3] != "null") << row.name << ": " << (*it)[0];
            EXPECT_EQ(applicability == "blocked", (*it)[6].matched) << row.name << ": " << (*it)[0];
            // A blocked warning has to tell the reader the same as its member tells a program, so
            // the sentence must be in the text exactly when the applicability is "blocked".
            EXPECT_EQ(applicability == "blocked", std::string((*it)[2]).find("no command: srec_cat cannot read") != std::string::npos)
                << row.name << ": " << (*it)[0];
        }
        // Each warning object has one opening brace, so the number of braces is the number of
        // warnings. If the pattern failed to match one of them, its checks would be skipped in
        // silence; this comparison prevents that. It supposes that no warning text in these rows
        // contains a brace.
        EXPECT_EQ(matched, static_cast<size_t>(std::count(list.begin(), list.end(), '{'))) << row.name << ":\n" << list;
        removeScratch(json);
    }
    // Without these three lines the test could pass although one of the kinds of applicability did
    // not come up. Reading an entry that was not counted creates it with 0, so a missing kind
    // fails and does not crash.
    EXPECT_GT(seen["runs"], 0);
    EXPECT_GT(seen["decision"], 0);
    EXPECT_GT(seen["blocked"], 0);
}

// The commands of a text report: each warning's "  fix: " line, in order, and the "fix all: " line.
std::vector<std::string> fixLines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    // The line feed before the prefix ties the match to the start of a line, so the same words
    // inside a line are not taken. A match on the very first line is not found, which does not
    // matter for reports that begin with the line "image:".
    for (size_t at = text.find("\n" + prefix); at != std::string::npos; at = text.find("\n" + prefix, at + 1)) {
        const size_t from = at + 1 + prefix.size();
        // The prefix is cut off and the rest of the line returned. If the text ended without a
        // line feed, the length would become very large and substr would stop at the end of the
        // text.
        lines.push_back(text.substr(from, text.find('\n', from) - from));
    }
    return lines;
}

// mhxinfo on the image that a fix left: fixed.mhx where the fix rewrote the image, else the image
// itself, patched in place.
Outcome reportAfterFix(const Case& before, const std::string& folder, const std::string& command, bool json) {
    // Whether the fix wrote a new file is read from the command itself, by the two ways in which a
    // printed command names fixed.mhx. The blanks around the words keep them from matching inside
    // a longer word.
    const bool rewritten = command.find(" -o fixed.mhx ") != std::string::npos || command.find(" --fix fixed.mhx ") != std::string::npos;
    std::vector<std::string> args = before.args;
    std::string image;
    // Looks for the value that follows -mhx and stops one short of the end, so args[i + 1] exists.
    // The other options stay as they were, because the fixed image has to be judged by the same
    // question as the first one.
    for (size_t i = 0; i + 1 < args.size(); i++)
        if (args[i] == "-mhx") {
            if (rewritten) args[i + 1] = "fixed.mhx";
            image = args[i + 1];
        }
    // The image is read from the folder where the fix ran and written into the new folder of the
    // second run. The folder of the fix must therefore still exist when this is called.
    const Case after{before.name, args, {{image, readFile(folder + "/" + image)}}, "", 0, {}};
    return runRow(after, "", infoPath, infoPath, json ? std::vector<std::string>{"--json"} : std::vector<std::string>{});
}

// A fix never writes into the image it reads, and one that patches leaves a check word a target
// accepts.
static void expectFixAnswersToTheTarget(const Case& row, const Outcome& scratch, const Outcome& after,
                                        const std::string& command) {
    // The fixtures in the folder of the fix are compared with the bytes they started with. A fix
    // has to write its result into another file, so the image it was given must still be
    // unchanged.
    for (const auto& f : row.before)
        EXPECT_EQ(readFile(scratch.base + "/w/" + f.name), f.bytes) << row.name << ": " << command << " changed " << f.name;
    // Without -p in the command there is no patch and nothing to ask about the check word. The
    // blanks around it avoid a match inside a file name or another option.
    if (command.find(" -p ") == std::string::npos) return;
    // after has to be a JSON report, as the search is for its member. The target's verdict is the
    // test here and not the bytes of the check word, so the same line serves for any value and
    // algorithm.
    EXPECT_NE(after.out.find("\"accepts\": true"), std::string::npos)
        << row.name << ": " << command << " leaves a check word the target rejects:\n" << after.out;
}

// Where mhxsum's value and the target's differ, another warning names the cause: a difference no
// warning explains would be a fault of mhxinfo.
static void expectTargetDifferenceExplained(const std::string& name, const std::vector<std::pair<std::string, bool>>& kinds) {
    // The kinds of warning that can account for a difference between the two values. It is built
    // once and kept. A new kind that changes what is counted has to be added, or an image that
    // shows only that kind fails here.
    static const std::set<std::string> causes = {
        "holes", "after_complete", "completing_record", "address_zero", "s1_s3_records", "counted_twice",
        "out_of_order", "overwritten", "address_zero_in_block", "block_without_data", "no_s2_records",
        "skipped_lines", "unread_record_line", "read_failure", "no_final_line_end", "ctrl_z"};
    const bool differs = std::any_of(kinds.begin(), kinds.end(), [](const auto& k) { return k.first == "target_differs"; });
    const bool explained = std::any_of(kinds.begin(), kinds.end(), [](const auto& k) { return causes.count(k.first) != 0; });
    // The usual form of an implication: when the values are equal there is nothing to explain and
    // the check passes, otherwise at least one cause has to be present.
    EXPECT_TRUE(!differs || explained) << name << ": the target's value differs and no warning says why";
}

// Every fix mhxinfo prints, run as printed (srec_cat, mhxsum), on each pitfall image and on an
// image of two 16 KiB pages with its vectors first: mhxinfo with the same options on the image the
// fix leaves shows no warning of that kind; and the one fix for all leaves no warning that has a
// fix, and exit status 0 where every warning had one.
TEST(InfoFixes, EveryFixRunAsPrintedEndsItsWarning) {
    // For each row the text report supplies the commands and the JSON report the kinds they belong
    // to. Each command is run in a folder of its own, and the image it leaves goes back to mhxinfo
    // with the same options. Then the "fix all" command gets the same treatment with stricter
    // demands.
    if (!tool().launcher.empty()) GTEST_SKIP() << "mhxinfo runs natively only";
    // The shell looks for the program without running it, and its answer is discarded; only the
    // status counts.
    if (system("command -v srec_cat >/dev/null 2>&1") != 0) {
        // CI installs every package the tests use: there, a test skipped is a test lost.
        const char* pcCi = getenv("CI");
        // The test for null comes first, because strcmp must not be given a null pointer. On a
        // machine where CI is "true" the missing program is a failure; elsewhere the test is
        // skipped with a hint.
        if (pcCi != nullptr && strcmp(pcCi, "true") == 0) FAIL() << "srec_cat not installed (Debian: srecord), which CI installs";
        GTEST_SKIP() << "srec_cat not installed (Debian: srecord)";
    }
    std::vector<Case> rows;
    for (const InfoCase& ic : infoCases) rows.push_back(Case{ic.name, ic.args, ic.files, "", 0, {}});
    // Makes a row with one block list and one image called f.mhx. Rows that need -p or another
    // algorithm add them to the back element afterwards, which works because the row was just
    // pushed.
    const auto one = [](const char* name, const char* ran, const std::string& image) {
        return Case{name, {"-ran", ran, "-mhx", "f.mhx"}, {{"f.mhx", image}}, "", 0, {}};
    };
    rows.push_back(one("data_after_termination", "1000,101F",
                       HDR + rec(0x1000, D16) + anyRec("S8", 3, 0x1000, "") + rec(0x1010, D16) + END));
    // The second record has 64 data bytes, so its text is 12 + 128 = 140 characters, while a line
    // that is read whole holds 98 before its end and thus 43 data bytes. The fix has to write
    // shorter records.
    rows.push_back(one("record_longer_than_a_line", "1000,104F", HDR + rec(0x1000, D16) + rec(0x1010, D16 + D16 + D16 + D16) + END));
    // The first records are the top 128 bytes of the second page, so the file begins with the
    // highest addresses. Only 2048 bytes of the first page and 1024 at the start of the second
    // follow. The row thus has records out of order and large holes at once.
    rows.push_back(one("two_pages_vectors_first", "7F8000,7FBFFF,7FC000,7FFFFF",
                       HDR + records(0x7FFF80, 0x7FFFFF) + records(0x7F8000, 0x7F87FF) + records(0x7FC000, 0x7FC3FF) + END));
    rows.push_back(one("only_s1_records", "1000,101F", HDR + s1rec(0x1000, D16) + "S9030000FC\r\n"));
    // The records hold the bytes 44 and 55 at 0x1004 and 0x1005, and the next line places the
    // check word there. A patch at that address would write over bytes that look like data.
    rows.push_back(one("check_word_in_data", "1000,101F", HDR + rec(0x1000, D16) + rec(0x1010, D16) + END));
    rows.back().args.insert(rows.back().args.end(), {"-p", "1004"});
    // Block 1's records come last, and its last address is a hole: once sorted, the record after it
    // completes it. The fix of the completing record now in block 3 must fill that address too.
    rows.push_back(one("sorted_into_a_completing_record", "1000,101F,2000,201F,3000,301F",
                       HDR + rec(0x301E, "AABB") + rec(0x2000, D16) + rec(0x3000, D16 + D16.substr(0, 28)) +
                           rec(0x1000, D16) + END));
    // A check word that no record holds: its fill, then the patch.
    rows.push_back(one("check_word_in_no_record", "1000,1011", HDR + rec(0x1000, D16) + END));
    // The only record ends at 0x100F, while the block and the check word reach to 0x1011. Neither
    // byte of the word is in a record, so a place for it has to be filled before a value can be
    // patched in.
    rows.back().args.insert(rows.back().args.end(), {"-p", "1010"});
    // The first record ends at 0x100F and the second begins at 0x1012 with fourteen bytes, up to
    // 0x101F. With the -p 1010 added below, the two bytes of the check word lie exactly in the gap
    // between them.
    rows.push_back(one("check_word_high_byte_in_no_record", "1000,101F", HDR + rec(0x1000, D16) + rec(0x1012, D16.substr(0, 28)) + END));
    rows.back().args.insert(rows.back().args.end(), {"-p", "1010"});
    // The first record already holds 6D 29 at 0x1002, which is 0x296D with the low byte first. The
    // second record writes FF FF over it, so what a loader leaves is blank although a record with
    // the value is in the file.
    rows.push_back(one("check_word_held_again_later", "1000,1003", HDR + rec(0x1000, "11226D29") + rec(0x1002, "FFFF") + END));
    rows.back().args.insert(rows.back().args.end(), {"-p", "1002"});
    // Records swapped: the fix for all sorts before it patches, so the value it patches is the
    // target's, not the one of the records' file order.
    rows.push_back(one("swapped_records_patched_in_address_order", "1000,101F", HDR + rec(0x1010, D16) + rec(0x1000, D16) + END));
    // The record at 0x1010 comes first and holds the block's last address 0x101F, so the walk ends
    // there and the bytes from 0x1000 are not counted. The value changes when the records are
    // sorted, and that is why the order of sorting and patching matters in this row.
    rows.back().args.insert(rows.back().args.end(), {"-p", "101E"});
    // A later record over counted bytes, then the patch.
    rows.push_back(one("later_record_over_counted_bytes", "1000,101F", HDR + rec(0x1000, D16) + rec(0x1010, D16) +
                                                                          rec(0x1004, "ABCD") + END));
    // The third record writes AB CD over 0x1004 and 0x1005, which the first record holds as 44 55.
    // The walk and a loader thus see different bytes, and the patched value must be the one for
    // the bytes that remain.
    rows.back().args.insert(rows.back().args.end(), {"-p", "101E"});
    // The patch keeps the algorithm: a CRC patched into a checksum image would not hold.
    rows.push_back(one("checksum_image_with_a_hole", "1000,101F", HDR + rec(0x1000, D16) + rec(0x1018, "001122334455FFFF") + END));
    // The records leave 0x1010 to 0x1017 empty, and the check word at 0x101E is blank. The command
    // has to fill the gap and then name the algorithm again when it patches, since CRC16 is the
    // default.
    rows.back().args.insert(rows.back().args.end(), {"-a", "CHECKSUM", "-p", "101E"});
    int fixesRun = 0;
    for (const Case& row : rows) {
        // argv[0] is the full path here and not the bare name, because mhxinfo repeats it in the
        // command it prints. Only then can the shell start that command from inside the scratch
        // folder.
        const Outcome text = runRow(row, "", infoPath, infoPath, {});
        const Outcome json = runRow(row, "", infoPath, infoPath, {"--json"});
        const auto kinds = warningKinds(json.out);
        expectTargetDifferenceExplained(row.name, kinds);
        const auto fixes = fixLines(text.out, "  fix: ");
        // Counts the commands used so far. It moves on only for warnings that have a fix in JSON,
        // so the command at this index belongs to the warning at hand as long as both reports use
        // the same order.
        size_t fix = 0;
        for (const auto& kind : kinds) {
            if (!kind.second) continue;
            ASSERT_LT(fix, fixes.size()) << row.name << ": a fix in JSON, none in text:\n" << text.out;
            const std::string& command = fixes[fix++];
            // The run is made only to get a folder with fresh copies of the row's files; its
            // report is not used. Each fix thus starts from the untouched image and cannot profit
            // from the one before it.
            const Outcome scratch = runRow(row, "", infoPath, infoPath, {});
            // The command is run as printed, quotes included, from inside the folder with the
            // files. The outer quotes protect the folder's path only. A status other than 0 from
            // any part joined by && makes the check fail.
            EXPECT_EQ(system(("cd '" + scratch.base + "/w' && " + command + " 2>/dev/null").c_str()), 0)
                << row.name << ": " << command;
            const Outcome after = reportAfterFix(row, scratch.base + "/w", command, true);
            // Only the warning this fix belongs to has to be gone. Others may remain, because each
            // fix deals with its own kind; that nothing fixable remains is demanded of the fix for
            // all further down.
            EXPECT_EQ(after.out.find("\"kind\": \"" + kind.first + "\""), std::string::npos)
                << row.name << ": " << command << " leaves " << kind.first << ":\n" << after.out;
            expectFixAnswersToTheTarget(row, scratch, after, command);
            fixesRun++;
            removeScratch(after);
            removeScratch(scratch);
        }
        // The loop above catches a fix that is in JSON but not in the text. This catches the
        // opposite, a command in the text that no warning in JSON accounts for.
        EXPECT_EQ(fix, fixes.size()) << row.name << ": a fix in text, none in JSON";
        // The one fix for all.
        const auto all = fixLines(text.out, "fix all: ");
        if (kinds.empty()) {
            EXPECT_TRUE(all.empty()) << row.name;
        } else {
            // With at least one warning there must be exactly one such line, even if it only says
            // "none" and why. ASSERT, because the code after it reads the first entry.
            ASSERT_EQ(all.size(), 1u) << row.name << ":\n" << text.out;
        }
        // A line that begins with "none" holds a reason and not a command, so there is nothing to
        // run for that row.
        if (!all.empty() && all[0].rfind("none", 0) != 0) {
            // mhxinfo --fix: the image it writes holds no warning left but those no rewrite ends, and
            // mhxsum computes the target's value over it.
            EXPECT_EQ(all[0].rfind(std::string(infoPath) + " --fix fixed.mhx ", 0), 0u) << row.name << ": " << all[0];
            const Outcome scratch = runRow(row, "", infoPath, infoPath, {});
            const int fixStatus = system(("cd '" + scratch.base + "/w' && " + all[0] + " >/dev/null 2>&1").c_str());
            const Outcome after = reportAfterFix(row, scratch.base + "/w", all[0], true);
            expectFixAnswersToTheTarget(row, scratch, after, all[0]);
            // Two kinds depend on the options given and not on the image: a block that starts at
            // address 0, and a value with ignored characters. No new image can end them, so a row
            // that has one is excused from the demand for exit status 0.
            const bool unending = std::any_of(kinds.begin(), kinds.end(), [](const auto& k) {
                return k.first == "address_zero_in_block" || k.first == "option_value_cut";
            });
            if (!unending) {
                EXPECT_EQ(fixStatus, 0) << row.name << ": " << all[0];
                EXPECT_EQ(after.status, 0) << row.name << ": " << all[0] << "\n" << after.out;
                // Finds the two values as text. The lengths added below are those of the strings
                // searched for, 9 characters for "value" and 20 for "target" with the start of its
                // object, so what is cut out begins at the first digit.
                const auto value = after.out.find("\"value\": "), target = after.out.find("\"target\": {\"value\": ");
                ASSERT_NE(target, std::string::npos) << after.out;
                // Compares the digits up to the next comma, without turning them into numbers. A
                // null for mhxsum's value would differ from any digits and fail as well.
                EXPECT_EQ(after.out.substr(value + 9, after.out.find(',', value) - value - 9),
                          after.out.substr(target + 20, after.out.find(',', target) - target - 20))
                    << row.name << ": mhxsum's value over the new image is not the target's\n" << after.out;
            }
            // Whatever warnings are left must have no command, or the fix for all would have left
            // something undone that it could do.
            for (const auto& left : warningKinds(after.out))
                EXPECT_TRUE(!left.second || unending) << row.name << ": " << left.first << " with a fix after " << all[0] << ":\n" << after.out;
            removeScratch(after);
            removeScratch(scratch);
        }
        removeScratch(text);
        removeScratch(json);
    }
    // Guards against a test that passes because it did nothing, for example if the pattern for the
    // warnings no longer matched and no command was found to run.
    EXPECT_GT(fixesRun, 20);
}

// The exit status verifies a released image: 3 with -p where the image does not hold its value as
// a loader leaves it (also a patched image changed since), 0 on a patched image whose only warnings
// are of kinds allowed, 1 for a kind that does not exist; and a fix names an image whose name has a
// space or starts with '-' so that a shell passes it on as it is.
TEST(InfoExit, StatusVerifiesAReleasedImage) {
    if (!tool().launcher.empty()) GTEST_SKIP() << "mhxinfo runs natively only";
    // The last two bytes of the second record, at 0x101E and 0x101F, are E6 and 51: the value
    // 0x51E6 with the low byte first. Every other byte of the block is as in D16, so this is an
    // image that already holds its value.
    const std::string patched = HDR + rec(0x1000, D16) + rec(0x1010, "00112233445566778899AABBCCDDE651") + END;
    // The first byte is FF where the patched image has 00. rec computes the checksum of the new
    // line, so each record is valid in itself and only the old check word shows that the data
    // changed after the patch.
    const std::string changed = HDR + rec(0x1000, "FF" + D16.substr(2)) + rec(0x1010, "00112233445566778899AABBCCDDE651") + END;
    // The same value with its bytes swapped, 51 before E6. It is right with --big-endian and is
    // rejected without it, so the one image serves two rows.
    const std::string bigEndian = HDR + rec(0x1000, D16) + rec(0x1010, "00112233445566778899AABBCCDD51E6") + END;
    // The type has no name, as it is used for this table only. A row's arguments are completed
    // with the image's name in the loop, and each row is a single run with one line to look for.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string image;
        int status;
        std::string line;  // a whole line of the report, or of standard error
    } rows[] = {
        {"patched_image_holds_its_value", {"-ran", "1000,101F", "-p", "101E"}, patched, 0, "warnings: none"},
        {"unpatched_image", {"-ran", "1000,101F", "-p", "101E"}, HDR + rec(0x1000, D16) + rec(0x1010, D16) + END, 3,
         "warning: the check word at 0x101E holds 0xFFEE as a loader leaves it, neither blank (0xFFFF) nor the "
         "target's value 0x51E6 nor mhxsum's: either program data that patching would overwrite, or the image changed "
         "since it was patched; no command: decide which before patching"},
        {"patched_then_changed", {"-ran", "1000,101F", "-p", "101E"}, changed, 3,
         "warning: the check word at 0x101E holds 0x51E6 as a loader leaves it (low byte first), not the target's "
         "value 0x2CF4: a target rejects the image; no command: the check word holds what may be program data "
         "(check_word_not_blank)"},
        // No fix for all writes over what may be program data.
        {"fix_all_held_back_over_program_data", {"-ran", "FF0,101F", "-p", "101E"},
         HDR + rec(0x1000, D16) + rec(0x1010, D16) + END, 3,
         "fix all: none (the check word at 0x101E holds what may be program data (neither the fill byte nor a check "
         "value): check the -p address, or, to write over it, --allow check_word_not_blank)"},
        {"fix_all_over_program_data_allowed", {"--allow", "check_word_not_blank", "-ran", "FF0,101F", "-p", "101E"},
         HDR + rec(0x1000, D16) + rec(0x1010, D16) + END, 3,
         "fix all: mhxinfo --fix fixed.mhx --allow check_word_not_blank -ran FF0,101F -p 101E -mhx f.mhx"},
        // A block that holds address 0: the fix for all still gives the target its value.
        {"block_from_address_zero_fixed_for_the_target", {"-ran", "0,1F", "-p", "1E"},
         HDR + rec(0, D16) + rec(0x10, D16.substr(0, 28)) + END, 3,
         "fix all: mhxinfo --fix fixed.mhx -ran 0,1F -p 1E -mhx f.mhx"},
        // The target reads a hole as the fill byte whatever is allowed: a gate passes an image with
        // gaps only where the blocks leave them out (the first row) or they are filled.
        {"holes_allowed_still_rejected", {"--allow", "holes,target_differs", "-ran", "FF0,101F", "-p", "101E"}, patched,
         3, "  the target finds 0x51E6 (low byte first, 0xFF where no record writes): not its value, so it rejects the "
         "image"},
        {"holes_not_allowed", {"-ran", "FF0,101F", "-p", "101E"}, patched, 3,
         "fix all: mhxinfo --fix fixed.mhx -ran FF0,101F -p 101E -mhx f.mhx"},
        {"fill_00", {"--fill", "00", "-ran", "FF0,101F", "-p", "101E"}, patched, 3,
         "target: CRC16 0x731C (what a target reading its Flash computes; 0x00 where the image holds nothing): "
         "differs from mhxsum's value"},
        {"fill_not_a_byte", {"--fill=1FF", "-ran", "FF0,101F"}, patched, 1,
         "mhxinfo: --fill: \"1FF\" is no byte in hex (00 to FF)"},
        // A target that reads the check word high byte first.
        {"big_endian_check_word", {"--big-endian", "-ran", "1000,101F", "-p", "101E"}, bigEndian, 0,
         "  the target finds 0x51E6 (high byte first, 0xFF where no record writes): its value, so it accepts the "
         "image"},
        {"big_endian_check_word_read_low_byte_first", {"-ran", "1000,101F", "-p", "101E"}, bigEndian, 3,
         "warning: the check word at 0x101E holds the target's value 0x51E6 high byte first: a target that reads it "
         "as a big-endian word accepts it; no command: give --big-endian if the target reads it high byte first "
         "(HCS12, S12Z, 68k)"},
        // A serial number appended after the image was patched: a loader writes it over counted bytes.
        {"later_record_overwrites_counted_bytes",
         {"--allow", "out_of_order,data_after_termination", "-ran", "1000,101F", "-p", "101E"},
         patched + rec(0x1000, "12"), 3,
         "warning: 1 byte that mhxsum counted is written again with other bytes by 1 later record, the first at line "
         "5 (0x1000); a loader keeps the later bytes, mhxsum counted the earlier: the fix keeps the last record's "
         "bytes and writes each address once"},
        {"later_record_overwrites_counted_bytes_target", {"--allow", "out_of_order,data_after_termination", "-ran",
         "1000,101F", "-p", "101E"}, patched + rec(0x1000, "12"), 3,
         "warning: a target computes 0xD228, not mhxsum's 0x51E6: the target reads 1 byte that mhxsum counts "
         "otherwise or not at all, the first at 0x1000; the warnings of the causes say what to change"},
        // A loader writes every record of any type: a later S1 record, or an S2 record too long for
        // mhxsum's lines, over the check word leaves its bytes there.
        {"patched_then_s1_record_over_the_check_word", {"--allow", "s1_s3_records,out_of_order", "-ran", "1000,101F", "-p", "101E"},
         patched.substr(0, patched.size() - END.size()) + s1rec(0x101E, "1234") + END, 3,
         "  a loader writing the records in file order leaves 0x3412 (the last records that hold it)"},
        {"patched_then_long_record_over_the_check_word", {"--allow", "out_of_order", "-ran", "1000,101F", "-p", "101E"},
         patched + rec(0x101E, "3412" + D16 + D16 + D16.substr(0, 24)), 3,
         "  a loader writing the records in file order leaves 0x1234 (the last records that hold it)"},
        {"no_such_kind", {"--allow=holes,hole", "-ran", "1000,101F"}, patched, 1,
         "mhxinfo: --allow: no warning kind is called \"hole\""},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"-mhx", "f.mhx"});
        const Case c{row.name, args, {{"f.mhx", row.image}}, "", 0, {}};
        const Outcome run = runRow(c, "", infoPath, "mhxinfo", {});
        EXPECT_EQ(run.status, row.status) << row.name << "\n" << run.out << run.err;
        // The two outputs are joined and get a line feed in front, so the same search works for
        // the first line and for a message on standard error. The line feeds around the wanted
        // text demand the whole line and not a part of it.
        EXPECT_NE(("\n" + run.out + run.err).find("\n" + row.line + "\n"), std::string::npos) << row.name << "\n" << run.out << run.err;
        EXPECT_EQ(readFile(run.base + "/w/f.mhx"), row.image) << row.name;
        removeScratch(run);
    }
    // The three names are each difficult in their own way for a command line: a blank splits a
    // word, a leading '-' looks like an option, and an apostrophe ends a quoted string. What
    // matters is that the printed command still reaches the file.
    for (const std::string name : {"my image.mhx", "-image.mhx", "it's.mhx"}) {
        const Case c{"quoted", {"-ran", "FF0,101F", "-mhx", name}, {{name, patched}}, "", 0, {}};
        const Outcome run = runRow(c, "", infoPath, infoPath, {});
        const auto all = fixLines(run.out, "fix all: ");
        // The images have a hole from 0xFF0 to 0xFFF, so there is a warning and with it a "fix
        // all" line. ASSERT protects the access to its first entry below.
        ASSERT_EQ(all.size(), 1u) << run.out;
        EXPECT_EQ(system(("cd '" + run.base + "/w' && " + all[0] + " 2>/dev/null").c_str()), 0) << all[0];
        // The status alone would not show under which name the result was written, so the file
        // itself is looked for. Its content is a matter for the InfoFix test.
        EXPECT_NE(readFile(run.base + "/w/fixed.mhx"), MISSING) << all[0];
        removeScratch(run);
    }
}

// mhxinfo --fix OUT: the image it writes, byte for byte, or its refusal, exactly. Where a row patches
// low byte first, OUT must be what mhxsum's own patch makes of the expected image with the check word
// blank: the value comes from mhxsum's walk over the filled, sorted image, not from mhxinfo.
TEST(InfoFix, WritesTheLoadersImageFilledSortedAndPatchedOrRefuses) {
    if (!tool().launcher.empty()) GTEST_SKIP() << "mhxinfo runs natively only";
    // Sixteen bytes of 0xFF in hex: the data of a whole record that was filled, as the expected
    // images show it for a gap.
    const std::string FF16 = std::string(32, 'F');
    // Despite the name this is an input whose records are out of order: 0x1020 stands before
    // 0x1000. In the block 1000,103F it also leaves 0x1010 to 0x101F and 0x1030 to 0x103F empty.
    const std::string sorted = HDR + rec(0x1020, D16) + rec(0x1000, D16) + END;
    // The same data in ascending order with both gaps filled. Of the 32 filled bytes two are the
    // check word at 0x103E, so the row that looks at the count expects 30. The check word is still
    // blank here, since mhxsum patches it in the course of the test.
    const std::string sortedOut = HDR + rec(0x1000, D16) + rec(0x1010, FF16) + rec(0x1020, D16) + rec(0x1030, FF16) + END;
    // The same image with LF line ends and an S9 line with the start address 0x1000 as its end: 03
    // + 10 gives 0x13, and the checksum is EC.
    const std::string lf = "S00600004844521B\n" + rec(0x1020, D16, "\n") + rec(0x1000, D16, "\n") + "S9031000EC\n";
    // The S9 line becomes an S8 line with a three-byte address. Its count is now 04, so the sum is
    // 0x14 and the checksum EB. Every line, the added ones included, keeps the LF of the input.
    const std::string lfOut = "S00600004844521B\n" + rec(0x1000, D16, "\n") + rec(0x1010, FF16, "\n") + rec(0x1020, D16, "\n") +
                              rec(0x1030, FF16, "\n") + "S804001000EB\n";
    const std::string badSum = HDR + rec(0x1000, D16) + rec(0x1010, D16).replace(42, 2, "00") + END;
    // A row is either a success, with the bytes of the new image, or a refusal with status 1, an
    // exact message and usually MISSING. Rows differ in their files, so the files are listed in
    // full and the arguments include -mhx.
    const struct {
        const char* name;
        std::vector<std::string> args;  // after --fix OUT
        std::vector<FileBytes> files;
        int status;
        std::string err;
        std::string out;                // OUT's bytes, MISSING, or (patchedBy set) before mhxsum's patch
        // If it is set, the image in out still has a blank check word and is given to mhxsum with
        // the row's own arguments. Those must then be options that mhxsum knows, so rows with
        // --allow or --big-endian state the finished bytes themselves.
        bool patchedByMhxsum = false;
        // Empty means that nothing is looked for. Where it is given, it has to be a complete line
        // of the report.
        std::string says = "";          // a line of standard output
    } rows[] = {
        // Sorted, each hole filled, the check word patched; the header and termination kept.
        {"sorts_fills_and_patches", {"-ran", "1000,103F", "-p", "103E", "-mhx", "f.mhx"}, {{"f.mhx", sorted}}, 0, "",
         sortedOut, true, "  records out of address order in the image read: 1"},
        {"counts_the_bytes_filled", {"-ran", "1000,103F", "-p", "103E", "-mhx", "f.mhx"}, {{"f.mhx", sorted}}, 0, "",
         sortedOut, true, "  block bytes no record wrote, now 0xFF: 30"},
        // LF line ends stay LF; an S9 termination becomes S8 with its start address.
        {"line_ends_and_termination_kept", {"-ran", "1000,103F", "-p", "103E", "-mhx", "f.mhx"}, {{"f.mhx", lf}}, 0, "",
         lfOut, true},
        // The last write wins: an S1 record, then an S2 record over part of it, become one S2 run.
        {"last_write_wins_s1_becomes_s2", {"-ran", "1000,101F", "-p", "101E", "-mhx", "f.mhx"},
         {{"f.mhx", HDR + s1rec(0x1000, D16) + rec(0x1008, "ABCD") + rec(0x1010, D16.substr(0, 28)) + END}}, 0, "",
         HDR + rec(0x1000, "0011223344556677ABCDAABBCCDDEEFF") + rec(0x1010, D16.substr(0, 28) + "FFFF") + END, true,
         "  bytes a later record wrote again with another value (the last one kept): 2"},
        // A block that is not aligned to the record length: one short record at each edge, no more.
        {"block_not_aligned", {"-ran", "1003,1024", "-mhx", "f.mhx"},
         {{"f.mhx", HDR + rec(0x1000, D16) + rec(0x1010, D16) + rec(0x1020, "0102030405") + END}}, 0, "",
         HDR + rec(0x1000, "001122") + rec(0x1003, D16.substr(6)) + rec(0x1010, D16) + rec(0x1020, "0102030405") + END},
        // Data outside the blocks stay where they are: S2 below 0x1000000, S3 above as it was.
        {"data_outside_the_blocks_kept", {"-ran", "1000,100F", "-mhx", "f.mhx"},
         {{"f.mhx", HDR + anyRec("S3", 4, 0x1000000, "CAFE") + rec(0x2000, D16) + rec(0x1000, D16) + END}}, 0, "",
         HDR + rec(0x1000, D16) + rec(0x2000, D16) + anyRec("S3", 4, 0x1000000, "CAFE") + END,
         false, "  above 0xFFFFFF: 1 S3 records, in address order, which mhxsum does not read"},
        // Address 0: its byte alone in a one-byte record, which mhxsum does not read; the block keeps
        // warning of it, so the exit status stays 2.
        {"address_zero_alone", {"-ran", "0,1F", "-mhx", "f.mhx"}, {{"f.mhx", HDR + rec(0, D16) + rec(0x10, D16) + END}}, 2, "",
         HDR + rec(0, "00") + rec(1, D16.substr(2)) + rec(0x10, D16) + END, false,
         "  address 0: its byte in a record of its own at load address 0, which mhxsum does not read"},
        // A count record gets the new image's count.
        {"count_record_recounted", {"-ran", "1000,101F", "-mhx", "f.mhx"},
         {{"f.mhx", HDR + rec(0x1000, D16) + anyRec("S5", 2, 7, "") + END}}, 0, "",
         HDR + rec(0x1000, D16) + rec(0x1010, FF16) + anyRec("S5", 2, 2, "") + END},
        // Every S0 line goes first, also one after data records (the image is then written from the
        // loader's image, not while it is read).
        {"header_lines_first", {"-ran", "1000,101F", "-mhx", "f.mhx"},
         {{"f.mhx", HDR + rec(0x1000, D16) + "S0030000FC\r\n" + rec(0x1010, D16) + END}}, 0, "",
         HDR + "S0030000FC\r\n" + rec(0x1000, D16) + rec(0x1010, D16) + END},
        // What follows a record on its line (blanks) is no part of it, for mhxsum and the loader alike.
        {"blanks_after_a_record", {"-ran", "1000,101F", "-mhx", "f.mhx"},
         {{"f.mhx", HDR + rec(0x1000, D16, "  \r\n") + rec(0x1010, D16) + END}}, 0, "",
         HDR + rec(0x1000, D16) + rec(0x1010, D16) + END},
        // A CR left before the line end of a header is no part of it, whether the image is written
        // while it is read or (records out of order) from the loader's image.
        {"header_with_cr_cr_lf", {"-ran", "1000,101F", "-mhx", "f.mhx"},
         {{"f.mhx", "S00600004844521B\r\r\n" + rec(0x1000, D16) + rec(0x1010, D16) + END}}, 0, "",
         HDR + rec(0x1000, D16) + rec(0x1010, D16) + END},
        {"header_with_cr_cr_lf_records_out_of_order", {"-ran", "1000,101F", "-mhx", "f.mhx"},
         {{"f.mhx", "S00600004844521B\r\r\n" + rec(0x1010, D16) + rec(0x1000, D16) + END}}, 0, "",
         HDR + rec(0x1000, D16) + rec(0x1010, D16) + END},
        // A target that reads the check word high byte first.
        {"big_endian", {"--big-endian", "-ran", "1000,101F", "-p", "101E", "-mhx", "f.mhx"},
         {{"f.mhx", HDR + rec(0x1000, D16) + rec(0x1010, D16.substr(0, 28)) + END}}, 0, "",
         HDR + rec(0x1000, D16) + rec(0x1010, "00112233445566778899AABBCCDD51E6") + END, false,
         "  check word 0x101E: the target's value 0x51E6, high byte first"},
        // An OUT that exists is replaced whole.
        {"replaces_an_older_out", {"-ran", "1000,101F", "-mhx", "f.mhx"},
         {{"f.mhx", HDR + rec(0x1000, D16) + rec(0x1010, D16) + END}, {"out.mhx", "older"}}, 0, "",
         HDR + rec(0x1000, D16) + rec(0x1010, D16) + END},
        {"bad_checksum_allowed", {"--allow", "bad_checksum", "-ran", "1000,101F", "-mhx", "f.mhx"}, {{"f.mhx", badSum}}, 0, "",
         HDR + rec(0x1000, D16) + rec(0x1010, D16) + END},
        {"block_without_data_allowed", {"--allow", "block_without_data", "-ran", "1000,100F,2000,2003", "-mhx", "f.mhx"},
         {{"f.mhx", HDR + rec(0x1000, D16) + END}}, 0, "", HDR + rec(0x1000, D16) + rec(0x2000, "FFFFFFFF") + END},

        // Refusals: a message, exit status 1, no OUT.
        {"out_is_the_image_read", {"-ran", "1000,101F", "-mhx", "./out.mhx"}, {{"out.mhx", sorted}}, 1,
         "mhxinfo: --fix: out.mhx is the image read, which the fix never writes: name another file\n", sorted},
        {"check_word_holds_program_data", {"-ran", "1000,101F", "-p", "101E", "-mhx", "f.mhx"},
         {{"f.mhx", HDR + rec(0x1000, D16) + rec(0x1010, D16) + END}}, 1,
         "mhxinfo: --fix: the check word at 0x101E holds what may be program data (neither the fill byte nor a check "
         "value): check the -p address, or, to write over it, --allow check_word_not_blank\n", MISSING},
        {"unread_record_line", {"-ran", "1000,101F", "-mhx", "f.mhx"},
         {{"f.mhx", HDR + rec(0x1000, D16) + "\xEF\xBB\xBF" + rec(0x1010, D16) + END}}, 1,
         "mhxinfo: --fix: 1 line would be data records but for what stands before them or their case (the first at line "
         "3): a loader does not read them, and the new image would lose their data; correct them by hand\n", MISSING},
        {"bad_checksum", {"-ran", "1000,101F", "-mhx", "f.mhx"}, {{"f.mhx", badSum}}, 1,
         "mhxinfo: --fix: 1 data record with a wrong checksum (the first at line 3): the data may be damaged; rebuild "
         "the image, or, if the data are right, --allow bad_checksum\n", MISSING},
        {"block_without_data", {"-ran", "1000,100F,2000,2003", "-mhx", "f.mhx"}, {{"f.mhx", HDR + rec(0x1000, D16) + END}}, 1,
         "mhxinfo: --fix: no record writes a byte of block 2 (0x2000-0x2003): its addresses are likely in another "
         "address space, and a value over it would cover filler only; check -ran, or, to fill it, --allow "
         "block_without_data\n", MISSING},
        {"check_word_at_address_zero", {"-ran", "0,1F", "-p", "0", "-mhx", "f.mhx"},
         {{"f.mhx", HDR + rec(0x2, D16) + END}}, 1,
         "mhxinfo: --fix: the check word at 0x0 would be in a record at load address 0, which mhxsum never reads nor "
         "patches\n", MISSING},
        // The image written is checked before it takes OUT's place: mhxsum still failing on it (no
        // block to fill) is no fix.
        {"no_fix_where_mhxsum_still_fails", {"-mhx", "f.mhx"}, {{"f.mhx", sorted}}, 1,
         "ERROR#104: MHX file does not contain all Flash block data\n"
         "mhxinfo: --fix: mhxsum would end with ERROR#104 on the image written, which is then no fix: nothing written\n",
         MISSING},
        {"procedure_file_is_out", {"-ran", "1000,101F", "-d", "out.mhx", "-mhx", "f.mhx"}, {{"f.mhx", sorted}}, 1,
         "mhxinfo: --fix: the procedure file out.mhx is the image read or the image to write\n", MISSING},
        // The longest line read whole (1024 characters, its CR not counted): a record with a byte order
        // mark and blanks before it still looks like one.
        {"unread_longest_line", {"-ran", "1000,101F", "-mhx", "f.mhx"},
         {{"f.mhx", HDR + rec(0x1000, D16) + "\xEF\xBB\xBF" + std::string(977, ' ') + rec(0x1010, D16) + END}}, 1,
         "mhxinfo: --fix: 1 line would be data records but for what stands before them or their case (the first at line "
         "3): a loader does not read them, and the new image would lose their data; correct them by hand\n", MISSING},
        {"out_folder_missing", {"-ran", "1000,101F", "-mhx", "f.mhx"}, {{"f.mhx", sorted}}, 1,
         "mhxinfo: --fix: cannot write no/out.mhx\n", MISSING},
    };
    for (const auto& row : rows) {
        // One row needs an output path in a folder that does not exist. The folder must not be
        // created for it, so the path is chosen here by the row's name and not through a fixture.
        const std::string outName = std::string(row.name) == "out_folder_missing" ? "no/out.mhx" : "out.mhx";
        // --fix and its file come first, in front of the row's own options. The name out.mhx is
        // also what the rows use when they place an older file or the image itself there.
        std::vector<std::string> args = {"--fix", outName};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const Case c{row.name, args, row.files, "", 0, {}};
        const Outcome run = runRow(c, "", infoPath, "mhxinfo", {});
        EXPECT_EQ(run.status, row.status) << row.name << "\n" << run.out << run.err;
        EXPECT_EQ(run.err, row.err) << row.name;
        std::string want = row.out;
        // The expected check value comes from another program: mhxsum patches the filled and
        // sorted image, and the result must be the same bytes that mhxinfo wrote. No value has to
        // be written into the table, and the two programs are held against each other.
        if (row.patchedByMhxsum) {
            std::vector<std::string> mhxsumArgs(row.args.begin(), row.args.end());
            // The image is stored under f.mhx, so that the -mhx argument of the row finds it
            // although it holds the expected output and not the row's input.
            const Case patch{row.name, mhxsumArgs, {{"f.mhx", row.out}}, "", 0, {}};
            const Outcome patched = runRow(patch, "", toolPath, "mhxsum", {});
            EXPECT_EQ(patched.status, 0) << row.name << ": mhxsum " << patched.err;
            want = readFile(patched.base + "/w/f.mhx");
            // Makes sure that the patch took place. If mhxsum had left the image alone, want would
            // still be the image with the blank word, and the comparison below would test
            // something else.
            EXPECT_NE(want, row.out) << row.name << ": mhxsum patched nothing";
            removeScratch(patched);
        }
        // In the row left out here the output name is the image itself, which the refusal must
        // leave as it was. The loop below checks that, because its status is 1.
        if (row.name != std::string("out_is_the_image_read")) EXPECT_EQ(readFile(run.base + "/w/" + outName), want) << row.name;
        // Inputs must not change. An older out.mhx may, but only if the run succeeded: after a
        // refusal it has to hold its old bytes too.
        for (const auto& f : row.files)
            if (f.name != "out.mhx" || row.status == 1) EXPECT_EQ(readFile(run.base + "/w/" + f.name), f.bytes) << row.name << ": " << f.name;
        if (!row.says.empty()) EXPECT_NE(("\n" + run.out).find("\n" + row.says + "\n"), std::string::npos) << row.name << "\n" << run.out;
        // Nothing half-written is left beside OUT.
        EXPECT_EQ(system(("ls '" + run.base + "/w' | grep -q '\\.tmp$'").c_str()) == 0, false) << row.name;
        removeScratch(run);
    }
}

// Where mhxsum ends with status 1 and no message, mhxinfo says why, exactly; and it warns of an
// options file's last word that is an option, which mhxsum reads only as a value.
TEST(InfoOptions, SilentEndsAreExplainedAndALastOptionWordWarned) {
    if (!tool().launcher.empty()) GTEST_SKIP() << "mhxinfo runs natively only";
    // The fixed beginning of each message, with the same words as in the InfoAgrees check. Here
    // the reason after it is compared too, in full.
    const std::string prefix = "mhxinfo: mhxsum ends here with status 1 and no message: ";
    // In all three rows the first word, on the command line or in the options file, is not an
    // option. Only that differs, so the messages show how exactly mhxinfo tells the cases apart.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<FileBytes> files;
        std::string err;
    } rows[] = {
        {"first_argument_no_option", {"fw.s19", "-ran", "1000,1008"}, {{"fw.s19", IMG}},
         prefix + "the first argument, \"fw.s19\", is not an option, and more arguments follow it (a single argument "
                  "that is not an option names an options file)\n"},
        {"options_file_with_byte_order_mark", {"opts"}, {{"a.mhx", IMG}, {"opts", "\xEF\xBB\xBF-ran 1000,1008 -mhx a.mhx\r\n"}},
         prefix + "the first word of the options file, \"\\xEF\\xBB\\xBF-ran\", is not an option (the file starts with a "
                  "UTF-8 byte order mark: save it without one)\n"},
        {"options_file_first_word_no_option", {"opts"}, {{"a.mhx", IMG}, {"opts", "mhxsum -ran 1000,1008 -mhx a.mhx"}},
         prefix + "the first word of the options file, \"mhxsum\", is not an option\n"},
    };
    for (const auto& row : rows) {
        const Case c{row.name, row.args, row.files, "", 0, {}};
        const Outcome run = runRow(c, "", infoPath, "mhxinfo", {});
        EXPECT_EQ(run.status, 1) << row.name;
        EXPECT_EQ(run.err, row.err) << row.name;
        // There is no report when nothing could be read from the options, so standard output must
        // be empty and the explanation stands on standard error.
        EXPECT_EQ(run.out, "") << row.name;
        removeScratch(run);
    }
    // The -d at the end of the options file has no value after it. The run goes on with the other
    // options and gives a report, so this case cannot be a row of the table above, where every run
    // ends with status 1.
    const Case last{"last_word", {"opts"}, {{"a.mhx", IMG}, {"opts", "-ran 1000,1008 -mhx a.mhx -d"}}, "", 0, {}};
    const Outcome run = runRow(last, "", infoPath, "mhxinfo", {});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("\nwarning: the options file's last word, -d, is read only as the value of the option before it, "
                           "never as an option; no command: give it a value or move it before another option\n"),
              std::string::npos)
        << run.out;
    removeScratch(run);
}

// Warnings that name what really holds an address or why nothing is read: a block's last address
// held only by an S1 record, a file whose lines end in a CR alone, a record too long for mhxsum's
// lines (the lines after it were never read, so nothing is said of S2 records there).
TEST(InfoTexts, SayWhatHoldsAnAddressAndWhyNothingIsRead) {
    if (!tool().launcher.empty()) GTEST_SKIP() << "mhxinfo runs natively only";
    std::string crOnly = HDR + rec(0x1000, D16) + rec(0x1010, D16) + END;
    // Removes the LF of each pair, which leaves lines that end in a CR alone. After the erase the
    // character behind the CR is the start of the next line, so searching again from the same
    // position moves on to the next pair.
    for (size_t at = crOnly.find("\r\n"); at != std::string::npos; at = crOnly.find("\r\n", at)) crOnly.erase(at + 1, 1);
    // Each row has texts that must be in the report and texts that must not. The second list
    // matters where two causes look alike: the report has to name the real one and not also the
    // one that is usual.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string image;
        std::vector<std::string> says;
        std::vector<std::string> saysNot;
    } rows[] = {
        {"last_address_in_an_s1_record", {"-ran", "1000,100F,1010,102F"},
         HDR + rec(0x1000, D16.substr(0, 30)) + s1rec(0x100F, "EE") + rec(0x1010, D16) + rec(0x1020, D16) + END,
         {"warning: block 2: 16 bytes not counted: block 1's last address 0x100F is held only by an S1 or S3 record or "
          "one at load address 0, which mhxsum does not read, so line 4, a record beyond it, completed it, and a record "
          "completes one block only; write that address as S2 and cut the records at block boundaries\n"},
         {"holds the last address of block 1"}},
        {"last_address_read_after_its_block", {"-ran", "1000,100F,1010,102F"},
         HDR + rec(0x1000, D16.substr(0, 30)) + rec(0x1010, D16) + rec(0x1020, D16) + rec(0x100F, "EE") + END,
         {"warning: block 2: 16 bytes not counted: block 1's last address 0x100F is held only by a record read after "
          "that block was complete, so line 3, a record beyond it, completed it, and a record completes one block only; "
          "sort the image and cut the records at block boundaries\n"},
         {"holds the last address of block 1"}},
        {"lines_ending_in_a_lone_cr", {"-ran", "1000,101F"}, crOnly,
         {"warning: block 1 (0x1000-0x101F) holds no byte of the image that mhxsum reads: the file's lines end in a CR "
          "alone (the first on line 1), which mhxsum reads as an ordinary character, not a line end; no command: save "
          "the file with CR LF or LF line ends\n",
          "it holds lines that end in a CR alone, which mhxsum reads as an ordinary character, not a line end; no "
          "command: save the file with CR LF or LF line ends\n"},
         {"banked addresses"}},
        {"check_word_in_no_record", {"-ran", "1000,1011", "-p", "1010"}, HDR + rec(0x1000, D16) + END,
         {"warning: the check word's bytes at 0x1010 are in no data record (a slot the linker does not write), so "
          "mhxsum ends with ERROR#104; fill it, then patch\n  fix: srec_cat a.mhx -fill 0xFF 0x1010 0x1012 "},
         {"straddles"}},
        {"check_word_low_byte_in_an_s1_record", {"-ran", "1000,1011", "-p", "1010"}, HDR + rec(0x1000, D16) + s1rec(0x1010, "AA") + END,
         {"warning: the check word's high byte at 0x1011 is in no data record"}, {"low byte at 0x1010"}},
        // Lines that would be records but for a byte order mark, blanks or a lower-case s: named, with
        // the addresses the first would hold, and no fix for all, which would fill over them.
        {"record_lines_not_read", {"-ran", "1000,102F"},
         "\xEF\xBB\xBF" + rec(0x1000, D16) + rec(0x1010, D16) + " \t" + rec(0x1020, D16) + "s" + rec(0x1020, D16).substr(1) + END,
         {"warning: 3 lines that would be data records but for what stands before them or their case (the first, line 1, "
          "has a UTF-8 byte order mark before it and would hold 0x1000-0x100F): mhxsum does not read them, and a "
          "rewrite would lose their data; no command: correct them by hand\n",
          "\nfix all: none (3 lines would be data records but for what stands before them or their case (the first at "
          "line 1): a loader does not read them, and the new image would lose their data; correct them by hand)\n"},
         {}},
        {"blanks_first", {"-ran", "1000,101F"}, HDR + rec(0x1000, D16) + "  " + rec(0x1010, D16) + END,
         {"the first, line 3, has blanks before it and would hold 0x1010-0x101F"}, {}},
        {"lower_case_first", {"-ran", "1000,101F"}, HDR + rec(0x1000, D16) + "s" + rec(0x1010, D16).substr(1) + END,
         {"the first, line 3, has a lower-case s and would hold 0x1010-0x101F"}, {}},
        // Text that only starts like one is none.
        {"text_that_is_no_record", {"-ran", "1000,101F"}, HDR + rec(0x1000, D16) + rec(0x1010, D16) + " see S2 in the manual\r\n" + END,
         {}, {"would be data records"}},
        // A block from address 0: its byte there is never counted, unless it is the check word.
        {"block_from_address_zero", {"-ran", "0,1F", "-p", "1E"}, HDR + rec(0, D16) + rec(0x10, D16) + END,
         {"warning: block 1 starts at address 0, whose byte mhxsum never counts (a record that holds it starts at load "
          "address 0, which mhxsum never reads), while a target does; no command: start the block at 1, for mhxsum and "
          "for the target alike\n"},
         {}},
        {"block_from_address_zero_its_check_word", {"-ran", "0,1F"}, HDR + rec(0, D16) + rec(0x10, D16) + END, {},
         {"starts at address 0"}},
        {"record_too_long_first", {"-ran", "1000,103F"}, HDR + rec(0x1000, D16 + D16 + D16 + D16) + END,
         {"warning: line 2 holds a record of 64 data bytes, more than mhxsum reads from a line (43)"},
         {"no S2 record"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = row.args;
        // The image is called a.mhx in this test, and the name appears in the fix command that one
        // of the rows expects.
        args.insert(args.end(), {"-mhx", "a.mhx"});
        const Case c{row.name, args, {{"a.mhx", row.image}}, "", 0, {}};
        const Outcome run = runRow(c, "", INFO_PATH, "mhxinfo", {});
        // Plain searches without line feeds added in front, so a text can be part of a line. Rows
        // that want the end of the line include the line feed themselves. The exit status is not
        // compared here; other tests do that.
        for (const std::string& text : row.says) EXPECT_NE(run.out.find(text), std::string::npos) << row.name << ":\n" << run.out;
        for (const std::string& text : row.saysNot)
            EXPECT_EQ(run.out.find(text), std::string::npos) << row.name << ":\n" << run.out;
        removeScratch(run);
    }
}

// mhxsum reads a -p value up to the first character that is no hex digit and ignores the rest: the
// report says so, whatever else it says, and mhxsum's own reading stays as it is. A value read
// whole (blanks in front, a 0x) is no warning.
TEST(InfoOptions, APatchAddressReadInPartIsWarned) {
    if (!tool().launcher.empty()) GTEST_SKIP() << "mhxinfo runs natively only";
    // The value is given to -p as written, blanks included. A null warning marks the row whose
    // value is read whole.
    const struct {
        const char* name;
        const char* value;
        const char* warning;  // the text, or null for none
    } rows[] = {
        {"letter_after", "1006Z",
         "the value of -p, \"1006Z\", is read only up to \"Z\": mhxsum takes the check address 0x1006 and ignores \"Z\" "
         "without a word; no command: give the address in hex digits alone"},
        {"no_digit", "G1006",
         "the value of -p, \"G1006\", is read only up to \"G1006\": mhxsum takes the check address 0x0 and ignores "
         "\"G1006\" without a word; no command: give the address in hex digits alone"},
        {"blank_after", "1006 ",
         "the value of -p, \"1006 \", is read only up to \" \": mhxsum takes the check address 0x1006 and ignores \" \" "
         "without a word; no command: give the address in hex digits alone"},
        {"whole_with_prefix", " 0x1006", nullptr},
    };
    // Each row is run twice: as JSON for the kind of the warning, and as text with that kind
    // allowed for its wording.
    for (const auto& row : rows) {
        const Case c{row.name, {"-ran", "1000,1008", "-mhx", "a.mhx", "-p", row.value}, {{"a.mhx", IMG}}, "", 0, {}};
        const Outcome json = runRow(c, "", INFO_PATH, "mhxinfo", {"--json"});
        const bool warned = json.out.find("\"kind\": \"option_value_cut\"") != std::string::npos;
        // Checks both directions: the three values with something left over must be warned of, and
        // the one with a blank and 0x in front must not.
        EXPECT_EQ(warned, row.warning != nullptr) << row.name << json.out;
        // An allowed warning is still printed, only marked as allowed. So the text can be
        // compared, and at the same time the row shows that --allow does not hide it.
        const Outcome text = runRow(c, "", INFO_PATH, "mhxinfo", {"--allow", "option_value_cut"});
        if (row.warning != nullptr)
            EXPECT_NE(text.out.find(std::string("\nwarning (allowed): ") + row.warning + "\n"), std::string::npos)
                << row.name << text.out;
        removeScratch(json);
        removeScratch(text);
    }
}

class InfoFacts : public testing::TestWithParam<InfoFact> {};

TEST_P(InfoFacts, Row) {
    const InfoFact& fact = GetParam();
    if (!tool().launcher.empty()) GTEST_SKIP() << "mhxinfo runs natively only";
    // A copy, since the parameter is constant and the image's name still has to be added. It goes
    // behind the row's own options.
    std::vector<std::string> args = fact.args;
    args.insert(args.end(), {"-mhx", "f.mhx"});
    const Case c{fact.name, args, {{"f.mhx", fact.image}}, "", 0, {}};
    const Outcome run = runRow(c, "", infoPath, "mhxinfo", {});
    // Every wanted line is looked for on its own, so their order in the report is not tested. The
    // line feed put in front of the output lets the first line match as well.
    for (const auto& line : fact.lines)
        EXPECT_NE(("\n" + run.out).find("\n" + line + "\n"), std::string::npos) << fact.name << ": no line\n" << line
                                                                             << "\nin\n" << run.out;
    for (const auto& text : fact.absent)
        EXPECT_EQ(run.out.find(text), std::string::npos) << fact.name << ": " << text << " in\n" << run.out;
    EXPECT_EQ(readFile(run.base + "/w/f.mhx"), fact.image) << fact.name;
    removeScratch(run);
}

// GoogleTest finds this function through the type's namespace, so it must stay in the same unnamed
// namespace as the struct. Without it a failing row would be shown as a dump of the struct's
// bytes.
void PrintTo(const InfoFact& fact, std::ostream* os) { *os << fact.name; }

// The last argument turns a row into its test name. Without it the tests would be numbered by
// position, and inserting a row would rename all those after it.
INSTANTIATE_TEST_SUITE_P(Facts, InfoFacts, testing::ValuesIn(infoFacts),
                         [](const testing::TestParamInfo<InfoFact>& info) { return std::string(info.param.name); });

// Whatever bytes a file name holds, the JSON report stays JSON and plain ASCII, so valid UTF-8: in
// its members and in the commands its warnings carry.
TEST(InfoJson, AFileNameOfQuoteBackslashAndLatin1StaysValid) {
    if (!tool().launcher.empty()) GTEST_SKIP() << "mhxinfo runs natively only";
    // The name holds a quote, a backslash and the single byte 0xE9, which is not valid UTF-8 by
    // itself. The '.' after it ends the escape in the C++ literal; a hex digit in that place would
    // become part of the number.
    const std::string name = "q\"b\\c\xE9.mhx";
    const Case c{"json_file_name", {"-ran", "1000,101F", "-mhx", name}, {{name, HDR + rec(0x1010, D16) + END}}, "", 0, {}};
    const Outcome run = runRow(c, "", infoPath, "mhxinfo", {"--json"});
    // The image lacks the addresses 0x1000 to 0x100F of the block, so there is a warning with a
    // fix. The test needs that, because the fix is the second place where the file name appears.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("\"image\": \"q\\\"b\\\\c\\u00E9.mhx\""), std::string::npos) << run.out;
    // The command is an array with one string for each argument, so the name needs only the
    // escapes of JSON here and no shell quotes.
    EXPECT_NE(run.out.find("[\"srec_cat\", \"q\\\"b\\\\c\\u00E9.mhx\", \"-fill\""), std::string::npos) << run.out;
    // The bytes are taken as unsigned char on purpose. Where plain char is signed, a byte from
    // 0x80 up would be negative and would pass the comparison.
    for (unsigned char byte : run.out) EXPECT_LT(byte, 0x80) << run.out;
    removeScratch(run);
}

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

// The table that InfoReport runs. The tests of fixes and JSON go through the same array in their
// own loops, so filtering by a row's name here does not limit them.
INSTANTIATE_TEST_SUITE_P(Pitfalls, InfoReport, testing::ValuesIn(infoCases),
                         [](const testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

// The same array as for EndToEnd, under another test suite. A row's name thus appears twice in the
// listings, once for each program, and a filter on the name alone runs both.
INSTANTIATE_TEST_SUITE_P(Table, InfoAgrees, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Table, EndToEnd, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
    // Takes GoogleTest's own options out of argc and argv, so it must come before the loop.
    // Otherwise an option such as --gtest_filter would be reported as unknown there.
    testing::InitGoogleTest(&argc, argv);
    for (int s32Argument = 1; s32Argument < argc; s32Argument++) {
        const std::string argument = argv[s32Argument];
        // rfind from position 0 tests only the start of the argument. Both prefixes have seven
        // characters, which is the 7 in the substr calls; the rest is the path, taken as it is.
        if (argument.rfind("--tool=", 0) == 0) {
            toolPath = argument.substr(7);
        } else if (argument.rfind("--info=", 0) == 0) {
            infoPath = argument.substr(7);
        } else {
            // What is left after GoogleTest has taken its options can only be a mistake, so the
            // program ends without running a test. A misspelt --tool would otherwise test the
            // build's own program and look like a success.
            fprintf(stderr, "usage: %s [gtest options] [--tool=MHXSUM] [--info=MHXINFO]\n", argv[0]);
            return 2;
        }
    }
    // Comes after the loop, because the tests read the two paths when they run. Its result becomes
    // the exit status: 0 if no test failed, otherwise 1, which differs from the 2 for a wrong
    // argument.
    return RUN_ALL_TESTS();
}
