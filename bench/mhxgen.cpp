// SPDX-License-Identifier: MIT
// mhxgen.cpp -- writes a realistic MHX image for examples and benchmarks: an S0 header, S2 records
// of 16 or 32 data bytes with CR LF, optional gaps, and an S8 trailer. The last two data bytes
// are 0xFF, the blank check word. Prints the block list and check address to use on it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Produces the image in one pass, with putRecord formatting each line and adding up its sum. The
// main loop keeps two counters: u32Written counts data bytes and ends the loop, while u32Address
// also moves over the gaps. The options to use go to standard error only after the file has closed
// without error.
static void putRecord(FILE* pfOut, char cType, uint32_t u32Address, const uint8_t* pu8Data, uint32_t u32Count,
                      uint32_t u32AddressBytes) {
    uint32_t u32Sum = u32Count + u32AddressBytes + 1;
    fprintf(pfOut, "S%c%02X", cType, static_cast<unsigned>(u32Count + u32AddressBytes + 1));
    for (uint32_t u32Byte = u32AddressBytes; u32Byte-- > 0;) {
        const uint32_t u32Part = (u32Address >> (8 * u32Byte)) & 0xFF;
        u32Sum += u32Part;
        fprintf(pfOut, "%02X", static_cast<unsigned>(u32Part));
    }
    for (uint32_t u32Byte = 0; u32Byte < u32Count; u32Byte++) {
        u32Sum += pu8Data[u32Byte];
        fprintf(pfOut, "%02X", pu8Data[u32Byte]);
    }
    // Ones' complement, so count, address, data and this byte add up to FF in the low eight bits:
    // a trailer for address 0 sums only its count 04 and ends in FB.
    fprintf(pfOut, "%02X\r\n", static_cast<unsigned>(255 - (u32Sum & 0xFF)));
}

int main(int argc, char** argv) {
    if (argc != 5 && argc != 7) {
        fprintf(stderr, "usage: %s OUT FIRST_ADDRESS DATA_BYTES RECORD_BYTES [GAP_EVERY GAP_BYTES]\n"
                        "  numbers in hex; DATA_BYTES counts the bytes written, gaps come on top\n", argv[0]);
        return 1;
    }
    FILE* pfOut = fopen(argv[1], "wb");
    if (pfOut == nullptr) {
        fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const uint32_t u32First = static_cast<uint32_t>(strtoul(argv[2], nullptr, 16));
    const uint32_t u32DataBytes = static_cast<uint32_t>(strtoul(argv[3], nullptr, 16));
    const uint32_t u32RecordBytes = static_cast<uint32_t>(strtoul(argv[4], nullptr, 16));
    const uint32_t u32GapEvery = argc == 7 ? static_cast<uint32_t>(strtoul(argv[5], nullptr, 16)) : 0;
    const uint32_t u32GapBytes = argc == 7 ? static_cast<uint32_t>(strtoul(argv[6], nullptr, 16)) : 0;

    static const uint8_t u8Header[] = "mhxsum example image";
    putRecord(pfOut, '0', 0, u8Header, sizeof(u8Header) - 1, 2);
    uint32_t u32Seed = 0x2545F491u;
    uint32_t u32Address = u32First;
    uint32_t u32Written = 0;
    uint8_t u8Data[256];
    while (u32Written < u32DataBytes) {
        uint32_t u32Count = u32DataBytes - u32Written < u32RecordBytes ? u32DataBytes - u32Written : u32RecordBytes;
        for (uint32_t u32Byte = 0; u32Byte < u32Count; u32Byte++) {
            u32Seed = u32Seed * 1664525u + 1013904223u;  // firmware-like noise
            // Takes the top byte because the low bits of such a generator repeat after short
            // periods.
            u8Data[u32Byte] = static_cast<uint8_t>(u32Seed >> 24);
            // Tested on the position in the whole image, so the two bytes may fall into different
            // records.
            if (u32Written + u32Byte >= u32DataBytes - 2) u8Data[u32Byte] = 0xFF;  // blank check word
        }
        putRecord(pfOut, '2', u32Address, u8Data, u32Count, 3);
        u32Address += u32Count;
        u32Written += u32Count;
        // Checked only between records: with records of 20 and GAP_EVERY 30 (hex), the first gap
        // comes at 60. None follows the last record, so u32Address ends just past the final byte.
        if (u32GapEvery != 0 && u32Written % u32GapEvery == 0 && u32Written < u32DataBytes) u32Address += u32GapBytes;
    }
    putRecord(pfOut, '8', u32First, nullptr, 0, 3);
    if (fclose(pfOut) != 0) return 1;
    // First address 10000 and 100 bytes without gaps give -ran 10000,100FF -p 100FE.
    fprintf(stderr, "-ran %X,%X -p %X\n", u32First, u32Address - 1, u32Address - 2);
    return 0;
}
