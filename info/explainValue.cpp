// SPDX-License-Identifier: MIT
// explainValue.cpp -- every reading of the image against a value: the walk's bytes over other
// ranges, the loader's image with each fill, the CRC-16 models and sums over each.
#include "info/explainValue.h"  // own header first: it must compile on its own

#include <cstdarg>
#include <cstring>

#include "cli/runDriver.h"
#include "scan/openFile.h"

namespace {

// A register shared by the models of one polynomial and bit order. Engine 0 is mhxsum's own,
// fed by its own CRC.
struct CrcEngine {
    // The polynomial is kept in normal bit order, with x^16 left out, even for reflected engines;
    // makeEngineTables reflects it when it builds their tables, and afterZeros relies on the
    // normal order.
    uint16_t u16Polynomial;
    uint8_t u8Reflected;
};
// The order matters twice. The models name their engine by its index here, and feedEngines handles
// everything before u32FirstReflected as unreflected and everything from it on as reflected. An
// engine put in the middle would shift both, so the u8Engine numbers and u32FirstReflected must
// change along with it.
constexpr CrcEngine crcEngines[u32CrcEngines] = {
    {0x1021, 0}, {0x0589, 0}, {0x1DCF, 0}, {0x3D65, 0}, {0x5935, 0}, {0x6F63, 0}, {0x755B, 0}, {0x8005, 0},
    {0x8BB7, 0}, {0xA097, 0}, {0xC867, 0}, {0x080B, 1}, {0x1021, 1}, {0x3D65, 1}, {0x8005, 1},
};
// Index of the first reflected row of crcEngines, here the one with 0x080B. It must agree with the
// u8Reflected flags, since the feeding loops split here without looking at the flags.
constexpr uint32_t u32FirstReflected = 11;

// The published CRC-16 models: name, register, start value, final XOR (reflected models reflect
// their output as their input).
struct CrcModel {
    // A string literal, which explainAlgorithmName hands out as it is: callers neither free nor
    // change it.
    const char* pcName;
    uint8_t u8Engine;
    // In normal bit order, also for reflected models; explainResult reflects it before use.
    uint16_t u16Init;
    uint16_t u16XorOut;
};
// Models that share an engine cost nothing more while bytes are fed: only explainResult tells them
// apart, by start value and final XOR. The two DECT models, for instance, both read engine 1's
// register and differ only in the lowest bit of the result.
constexpr CrcModel crcModels[u32CatalogueCrcs] = {
    {"CRC-16/ARC", 14, 0x0000, 0x0000},
    {"CRC-16/CDMA2000", 10, 0xFFFF, 0x0000},
    {"CRC-16/CMS", 7, 0xFFFF, 0x0000},
    {"CRC-16/DDS-110", 7, 0x800D, 0x0000},
    {"CRC-16/DECT-R", 1, 0x0000, 0x0001},
    {"CRC-16/DECT-X", 1, 0x0000, 0x0000},
    {"CRC-16/DNP", 13, 0x0000, 0xFFFF},
    {"CRC-16/EN-13757", 3, 0x0000, 0xFFFF},
    {"CRC-16/GENIBUS", 0, 0xFFFF, 0xFFFF},
    {"CRC-16/GSM", 0, 0x0000, 0xFFFF},
    {"CRC-16/IBM-SDLC", 12, 0xFFFF, 0xFFFF},
    {"CRC-16/ISO-IEC-14443-3-A", 12, 0xC6C6, 0x0000},
    {"CRC-16/KERMIT", 12, 0x0000, 0x0000},
    {"CRC-16/LJ1200", 5, 0x0000, 0x0000},
    {"CRC-16/M17", 4, 0xFFFF, 0x0000},
    {"CRC-16/MAXIM-DOW", 14, 0x0000, 0xFFFF},
    {"CRC-16/MCRF4XX", 12, 0xFFFF, 0x0000},
    {"CRC-16/MODBUS", 14, 0xFFFF, 0x0000},
    {"CRC-16/NRSC-5", 11, 0xFFFF, 0x0000},
    {"CRC-16/OPENSAFETY-A", 4, 0x0000, 0x0000},
    {"CRC-16/OPENSAFETY-B", 6, 0x0000, 0x0000},
    {"CRC-16/PROFIBUS", 2, 0xFFFF, 0xFFFF},
    {"CRC-16/RIELLO", 12, 0xB2AA, 0x0000},
    {"CRC-16/SPI-FUJITSU", 0, 0x1D0F, 0x0000},
    {"CRC-16/T10-DIF", 8, 0x0000, 0x0000},
    {"CRC-16/TELEDISK", 9, 0x0000, 0x0000},
    {"CRC-16/TMS37157", 12, 0x89EC, 0x0000},
    {"CRC-16/UMTS", 7, 0x0000, 0x0000},
    {"CRC-16/USB", 14, 0xFFFF, 0xFFFF},
    {"CRC-16/XMODEM", 0, 0x0000, 0x0000},
};

// In the order of the cases in explainResult's switch and of sumWords: entry n names the sum that
// case n computes, so the three must change together.
constexpr const char* sumNames[u32ExplainSums] = {"SUM8",       "SUM16",      "SUM8-TWOS",    "SUM8-ONES",
                                                  "SUM16-TWOS", "SUM16-ONES", "WORDSUM16-BE", "WORDSUM16-LE"};
constexpr const char* sumWords[u32ExplainSums] = {
    "the byte sum mod 0x100",
    "the byte sum mod 0x10000",
    "the byte sum's two's complement mod 0x100",
    "the byte sum's one's complement mod 0x100",
    "the byte sum's two's complement mod 0x10000",
    "the byte sum's one's complement mod 0x10000",
    "the sum of 16-bit words read high byte first",
    "the sum of 16-bit words read low byte first",
};
// Algorithm numbers run through one range: 0 is mhxsum's CRC, 1 its byte sum, then the catalogue's
// models from 2 on, then the plain sums from u32FirstSum. Names, words and results all split the
// number at these same two bounds.
constexpr uint32_t u32FirstCatalogue = 2;
constexpr uint32_t u32FirstSum = u32FirstCatalogue + u32CatalogueCrcs;

// Turns the 16 bits end for end, the lowest becoming the highest: 0x1021 gives 0x8408, and 0x0001
// gives 0x8000. Applying it twice gives the value back, which afterZeros uses to go to normal
// order and return.
constexpr uint16_t reflect16(uint16_t u16Value) {
    uint16_t u16Reflected = 0;
    for (uint32_t u32Bit = 0; u32Bit < 16; u32Bit++) u16Reflected = static_cast<uint16_t>(u16Reflected << 1 | (u16Value >> u32Bit & 1u));
    return u16Reflected;
}

// Slice tables of every engine: u16Slice[e][k][b] is engine e's register contribution of byte b
// followed by k zero bytes, from the bit-by-bit definition.
struct EngineTables {
    uint16_t u16Slice[u32CrcEngines][4][256];
};
// Runs at compile time, so the tables are constants and need no set-up call. Engine 0 gets tables
// too, although feedEngines starts at engine 1 and leaves engine 0 to crc16Update.
constexpr EngineTables makeEngineTables() {
    EngineTables tables{};
    for (uint32_t u32Engine = 0; u32Engine < u32CrcEngines; u32Engine++) {
        const bool bReflected = crcEngines[u32Engine].u8Reflected != 0;
        const uint16_t u16Poly = bReflected ? reflect16(crcEngines[u32Engine].u16Polynomial) : crcEngines[u32Engine].u16Polynomial;
        for (uint32_t u32Byte = 0; u32Byte < 256; u32Byte++) {
            // The byte enters at the end of the register that is shifted out first: the low end
            // for a reflected engine, the high end otherwise. Eight steps then push it through
            // completely.
            uint16_t u16Crc = static_cast<uint16_t>(bReflected ? u32Byte : u32Byte << 8);
            for (uint32_t u32Bit = 0; u32Bit < 8; u32Bit++) {
                if (bReflected) {
                    u16Crc = static_cast<uint16_t>((u16Crc & 1u) ? (u16Crc >> 1) ^ u16Poly : u16Crc >> 1);
                } else {
                    u16Crc = static_cast<uint16_t>((u16Crc & 0x8000u) ? (u16Crc << 1) ^ u16Poly : u16Crc << 1);
                }
            }
            tables.u16Slice[u32Engine][0][u32Byte] = u16Crc;
        }
        // Slice k is slice k - 1 with one more zero byte pushed through: the register shifts by a
        // byte, and the byte that falls out is replaced by its entry in slice 0. Slice 0 must
        // therefore be complete before this loop, and the slices must be built in rising order.
        for (uint32_t u32Slice = 1; u32Slice < 4; u32Slice++)
            for (uint32_t u32Byte = 0; u32Byte < 256; u32Byte++) {
                const uint16_t u16Prev = tables.u16Slice[u32Engine][u32Slice - 1][u32Byte];
                const uint16_t* pu16First = tables.u16Slice[u32Engine][0];
                tables.u16Slice[u32Engine][u32Slice][u32Byte] =
                    bReflected ? static_cast<uint16_t>((u16Prev >> 8) ^ pu16First[u16Prev & 0xFF])
                               : static_cast<uint16_t>((u16Prev << 8) ^ pu16First[u16Prev >> 8]);
            }
    }
    return tables;
}
constexpr EngineTables engineTables = makeEngineTables();

// a times b modulo x^16 + the polynomial, both of degree below 16.
uint16_t multiplyMod(uint16_t u16A, uint16_t u16B, uint16_t u16Poly) {
    uint16_t u16Product = 0;
    // Horner's scheme from the highest bit of u16B down: double the product, reduce it if x^16
    // appears, add u16A where the bit is set. For example 0x0100 times 0x0100 is x^16, which
    // leaves just the polynomial: bit 8 sets the product to 0x0100, seven doublings make it
    // 0x8000, and the eighth drops that bit and adds u16Poly.
    for (uint32_t u32Bit = 16; u32Bit-- > 0;) {
        u16Product = static_cast<uint16_t>((u16Product & 0x8000u) ? (u16Product << 1) ^ u16Poly : u16Product << 1);
        if ((u16B >> u32Bit & 1u) != 0) u16Product ^= u16A;
    }
    return u16Product;
}

// Engine e's register after u64Zeros zero bytes: the register times x^(8 * u64Zeros).
uint16_t afterZeros(uint32_t u32Engine, uint16_t u16Register, uint64_t u64Zeros) {
    // Engine 0 goes through the function that belongs to its own CRC; the code below serves the
    // others.
    if (u32Engine == 0) return crc16AfterZeros(u16Register, u64Zeros);
    const CrcEngine& engine = crcEngines[u32Engine];
    uint16_t u16Power = 1;
    uint16_t u16Base = 0x0100;  // x^8
    // Square and multiply: u16Base runs through x^8, x^16, x^32 and so on, and the set bits of the
    // count choose which of them enter the power. Three zero bytes, binary 11, give x^8 times x^16
    // = x^24. The work grows with the number of bits in the count, not with the count, so long
    // stretches stay cheap; a count of 0 leaves the power at 1 and the register unchanged.
    for (uint64_t u64Left = u64Zeros; u64Left != 0; u64Left >>= 1) {
        if ((u64Left & 1u) != 0) u16Power = multiplyMod(u16Power, u16Base, engine.u16Polynomial);
        u16Base = multiplyMod(u16Base, u16Base, engine.u16Polynomial);
    }
    if (!engine.u8Reflected) return multiplyMod(u16Register, u16Power, engine.u16Polynomial);
    // multiplyMod works in normal order, so a reflected register is turned round for the product
    // and turned back afterwards.
    return reflect16(multiplyMod(reflect16(u16Register), u16Power, engine.u16Polynomial));
}

// The engines but mhxsum's own, four bytes a step, all side by side.
void feedEngines(uint16_t (&u16Crc)[u32CrcEngines], const uint8_t* pu8Data, uint32_t u32Length) {
    // The registers are widened to 32 bits for the loop and narrowed at the end. Entry 0 is
    // neither read nor written here: explainFeed has already updated it.
    uint32_t u32Register[u32CrcEngines];
    for (uint32_t u32Engine = 1; u32Engine < u32CrcEngines; u32Engine++) u32Register[u32Engine] = u16Crc[u32Engine];
    uint32_t u32At = 0;
    for (; u32At + 4 <= u32Length; u32At += 4) {
        const uint32_t u32B0 = pu8Data[u32At], u32B1 = pu8Data[u32At + 1], u32B2 = pu8Data[u32At + 2], u32B3 = pu8Data[u32At + 3];
        for (uint32_t u32Engine = 1; u32Engine < u32FirstReflected; u32Engine++) {
            const uint16_t(&u16Slice)[4][256] = engineTables.u16Slice[u32Engine];
            // The register is 16 bits wide, so it mixes with the first two bytes only. After the
            // four bytes, the first one has three bytes behind it and so takes slice 3, the second
            // slice 2, while the third and fourth go straight to slices 1 and 0.
            const uint32_t u32X = u32Register[u32Engine] ^ (u32B0 << 8 | u32B1);
            u32Register[u32Engine] = static_cast<uint32_t>(u16Slice[3][u32X >> 8] ^ u16Slice[2][u32X & 0xFF] ^ u16Slice[1][u32B2] ^
                                                           u16Slice[0][u32B3]);
        }
        for (uint32_t u32Engine = u32FirstReflected; u32Engine < u32CrcEngines; u32Engine++) {
            const uint16_t(&u16Slice)[4][256] = engineTables.u16Slice[u32Engine];
            // The same step with the bytes in the other order: a reflected register meets the
            // first byte in its low half, so the low half takes slice 3 here.
            const uint32_t u32X = u32Register[u32Engine] ^ (u32B0 | u32B1 << 8);
            u32Register[u32Engine] = static_cast<uint32_t>(u16Slice[3][u32X & 0xFF] ^ u16Slice[2][u32X >> 8] ^ u16Slice[1][u32B2] ^
                                                           u16Slice[0][u32B3]);
        }
    }
    // The last one to three bytes go one at a time. The mask with 0xFFFF keeps an unreflected
    // register at 16 bits; without it the next table index could pass 255.
    for (; u32At < u32Length; u32At++) {
        const uint32_t u32Byte = pu8Data[u32At];
        for (uint32_t u32Engine = 1; u32Engine < u32FirstReflected; u32Engine++)
            u32Register[u32Engine] = ((u32Register[u32Engine] << 8) & 0xFFFF) ^
                                     engineTables.u16Slice[u32Engine][0][(u32Register[u32Engine] >> 8) ^ u32Byte];
        for (uint32_t u32Engine = u32FirstReflected; u32Engine < u32CrcEngines; u32Engine++)
            u32Register[u32Engine] =
                (u32Register[u32Engine] >> 8) ^ engineTables.u16Slice[u32Engine][0][(u32Register[u32Engine] ^ u32Byte) & 0xFF];
    }
    for (uint32_t u32Engine = 1; u32Engine < u32CrcEngines; u32Engine++) u16Crc[u32Engine] = static_cast<uint16_t>(u32Register[u32Engine]);
}

// Appends a piece's registers and sums to those of the stream before it.
void appendSum(ExplainSum& sum, const ExplainSum& piece) {
    // CRC registers that start from zero are linear: the register of two streams in a row is the
    // first one's, moved on by as many zero bytes as the second is long, XORed with the second
    // one's. This holds only because pieces are fed from a zero register, with start values left
    // to explainResult.
    for (uint32_t u32Engine = 0; u32Engine < u32CrcEngines; u32Engine++)
        sum.u16Crc[u32Engine] = static_cast<uint16_t>(afterZeros(u32Engine, sum.u16Crc[u32Engine], piece.u64Bytes) ^ piece.u16Crc[u32Engine]);
    // Even and odd mean the position in the whole stream. After an odd number of bytes the piece's
    // first byte lands on an odd position, so its two sums change places; the 16-bit word sums
    // would otherwise pair the wrong bytes.
    const bool bOdd = (sum.u64Bytes & 1u) != 0;
    sum.u64Even += bOdd ? piece.u64Odd : piece.u64Even;
    sum.u64Odd += bOdd ? piece.u64Even : piece.u64Odd;
    sum.u64Bytes += piece.u64Bytes;
}

}  // namespace

// Adds bytes to a stream in any number of calls: the result depends on the bytes and their order,
// not on how they are split. A fresh ExplainSum{} is the empty stream, and its registers start at
// zero whatever the model's start value is.
void explainFeed(ExplainSum& sum, const uint8_t* pu8Data, uint32_t u32Length) {
    if (u32Length == 0) return;
    sum.u16Crc[0] = crc16Update(sum.u16Crc[0], pu8Data, u32Length);
    feedEngines(sum.u16Crc, pu8Data, u32Length);
    uint64_t u64Even = 0, u64Odd = 0;
    uint32_t u32At = 0;
    for (; u32At + 2 <= u32Length; u32At += 2) {
        u64Even += pu8Data[u32At];
        u64Odd += pu8Data[u32At + 1];
    }
    if (u32At < u32Length) u64Even += pu8Data[u32At];
    // The parity comes from the bytes fed before this call, so u64Bytes is raised last. Feeding 01
    // 02 03 gives even 4 and odd 2; a following 04 is locally even but stands at position 3, so it
    // goes to the odd sum, which becomes 6.
    const bool bOdd = (sum.u64Bytes & 1u) != 0;
    sum.u64Even += bOdd ? u64Odd : u64Even;
    sum.u64Odd += bOdd ? u64Even : u64Odd;
    sum.u64Bytes += u32Length;
}

// Turns one stream's sums into the value of any algorithm without reading the bytes again.
// u32Algorithm must be below u32ExplainAlgorithms. The sum is not changed, so all algorithms can
// be asked of the same one in turn.
uint16_t explainResult(const ExplainSum& sum, uint32_t u32Algorithm) {
    const uint64_t u64Total = sum.u64Even + sum.u64Odd;
    // The start value is added afterwards: by linearity its share is what it becomes after as many
    // zero bytes as the stream has, XORed onto the register that started from zero.
    if (u32Algorithm == 0) return static_cast<uint16_t>(afterZeros(0, u16CheckStart, sum.u64Bytes) ^ sum.u16Crc[0]);
    if (u32Algorithm == 1) return static_cast<uint16_t>(u16CheckStart + u64Total);
    if (u32Algorithm < u32FirstSum) {
        const CrcModel& model = crcModels[u32Algorithm - u32FirstCatalogue];
        // A reflected engine holds its register reflected, so the start value must be too: 0xB2AA
        // enters as 0x554D. The final XOR needs no such turn, as it applies to the output as it
        // stands.
        const uint16_t u16Init = crcEngines[model.u8Engine].u8Reflected ? reflect16(model.u16Init) : model.u16Init;
        return static_cast<uint16_t>(afterZeros(model.u8Engine, u16Init, sum.u64Bytes) ^ sum.u16Crc[model.u8Engine] ^ model.u16XorOut);
    }
    switch (u32Algorithm - u32FirstSum) {
        case 0: return static_cast<uint16_t>(u64Total & 0xFF);
        case 1: return static_cast<uint16_t>(u64Total);
        // For a byte sum of 0x0123 this gives 0xDD, and the one's complement below gives 0xDC; the
        // 8-bit results are returned with a zero high byte.
        case 2: return static_cast<uint16_t>((0 - u64Total) & 0xFF);
        case 3: return static_cast<uint16_t>(~u64Total & 0xFF);
        case 4: return static_cast<uint16_t>(0 - u64Total);
        case 5: return static_cast<uint16_t>(~u64Total);
        // The even positions hold the high bytes. Bytes 12 34 56 give even 0x68 and odd 0x34, so
        // 0x6834, which is 0x1234 + 0x5600: a last byte without a partner counts as a word filled
        // up with zero. Read low byte first, the same bytes give 0x3468. Carries past 16 bits are
        // dropped.
        case 6: return static_cast<uint16_t>(sum.u64Even << 8) + static_cast<uint16_t>(sum.u64Odd);
        default: return static_cast<uint16_t>(sum.u64Even + (sum.u64Odd << 8));
    }
}

const char* explainAlgorithmName(uint32_t u32Algorithm) {
    if (u32Algorithm == 0) return "CRC16";
    if (u32Algorithm == 1) return "CHECKSUM";
    if (u32Algorithm < u32FirstSum) return crcModels[u32Algorithm - u32FirstCatalogue].pcName;
    return sumNames[u32Algorithm - u32FirstSum];
}

// Writes at most 95 characters and the terminator. For a catalogue model it prints polynomial and
// start value in normal bit order, as the tables hold them.
void explainAlgorithmWords(uint32_t u32Algorithm, char (&u8Words)[96]) {
    if (u32Algorithm == 0) {
        snprintf(u8Words, sizeof(u8Words), "mhxsum's CRC-16/CCITT-FALSE");
    } else if (u32Algorithm == 1) {
        snprintf(u8Words, sizeof(u8Words), "mhxsum's byte sum from 0xFFFF");
    } else if (u32Algorithm < u32FirstSum) {
        const CrcModel& model = crcModels[u32Algorithm - u32FirstCatalogue];
        const CrcEngine& engine = crcEngines[model.u8Engine];
        snprintf(u8Words, sizeof(u8Words), "poly 0x%04X, init 0x%04X%s, xorout 0x%04X", engine.u16Polynomial, model.u16Init,
                 engine.u8Reflected ? ", reflected" : "", model.u16XorOut);
    } else {
        snprintf(u8Words, sizeof(u8Words), "%s", sumWords[u32Algorithm - u32FirstSum]);
    }
}

namespace {

// A reading's ranges as a -ran list: false when they are none (an empty block, an address past
// 0xFFFFFF, or blocks that meet).
bool rangesOf(const RunSettings& settings, ExplainRanges ranges, uint32_t u32Block, uint32_t (&u32List)[u32MaxAddresses],
              uint8_t& u8Count) {
    const uint32_t u32Blocks = settings.u8AddressCount / 2u;
    // Kept in 64 bits so that moving an end cannot slip back into range: one less than address 0
    // becomes a huge number and one more than 0xFFFFFF becomes 0x1000000, and the check below
    // refuses both.
    uint64_t u64List[u32MaxAddresses] = {};
    u8Count = 0;
    if (ranges == ExplainRanges::Span) {
        u64List[0] = settings.u32AddressList[0];
        u64List[1] = settings.u32AddressList[settings.u8AddressCount - 1];
        u8Count = 2;
    } else if (ranges == ExplainRanges::Block) {
        u64List[0] = settings.u32AddressList[2 * u32Block];
        u64List[1] = settings.u32AddressList[2 * u32Block + 1];
        u8Count = 2;
    } else {
        for (uint32_t u32Index = 0; u32Index < u32Blocks; u32Index++) {
            const uint64_t u64Last = settings.u32AddressList[2 * u32Index + 1];
            u64List[2 * u32Index] = settings.u32AddressList[2 * u32Index];
            u64List[2 * u32Index + 1] = ranges == ExplainRanges::ExclusiveEnd ? u64Last - 1
                                        : ranges == ExplainRanges::OneMore    ? u64Last + 1
                                                                              : u64Last;
        }
        u8Count = settings.u8AddressCount;
    }
    for (uint32_t u32Index = 0; u32Index < u8Count; u32Index++) {
        // The list must rise strictly throughout. Blocks 0x100-0x1FF and 0x200-0x2FF are fine as
        // given, but with one address more the first would end at 0x200, where the second begins,
        // and the reading is refused. On false u32List may already be partly overwritten, so the
        // caller must drop it.
        if (u64List[u32Index] > 0xFFFFFF || (u32Index > 0 && u64List[u32Index] <= u64List[u32Index - 1])) return false;
        u32List[u32Index] = static_cast<uint32_t>(u64List[u32Index]);
    }
    return true;
}

// The walk's bytes as it feeds them: the part of each fed data record inside the block, the
// check word left out.
struct WalkFeed {
    ExplainSum* pSum;
    const WalkInput* pInput;
};

void feedWalkRecord(const WalkFeed& feed, uint32_t u32Address, uint32_t u32Count, const uint8_t* pu8Data, const WalkView& view) {
    const WalkInput& input = *feed.pInput;
    // Only records that the walk itself feeds count: the walk must be on, the record fed, and a
    // block still open. Records at load address 0 or without data add nothing.
    if (!view.bWalking || !view.bFed || view.u8BlockBefore >= input.u8AddressCount || u32Address == 0 || u32Count == 0) return;
    const FedPart part = fedPart(u32Address, u32Count, view.u8BlockBefore, input);
    // fedPart cuts the record to its share of the current block; first after last means that
    // nothing of it lies inside.
    if (part.u32First > part.u32Last) return;
    uint64_t u64From = part.u32First;
    // Two check-word bytes split a part into three stretches at most. For a part 0x100-0x10F with
    // the check word at 0x104, the first stretch is 0x100-0x103, the second is empty because 0x105
    // is skipped at once, and the third is 0x106-0x10F. explainFeed returns at once for the empty
    // one.
    for (uint32_t u32Byte = 0; u32Byte <= 2; u32Byte++) {
        // The stretch up to the next check-word byte (or the part's end), then past it.
        uint64_t u64Cut = uint64_t{part.u32Last} + 1;
        for (uint32_t u32Check = 0; u32Check < 2; u32Check++) {
            const uint64_t u64Check = input.u32CheckAddress + u32Check;
            if (u64Check >= u64From && u64Check < u64Cut) u64Cut = u64Check;
        }
        // The data pointer belongs to the record's own load address, not to the part's start,
        // hence the offset from u32Address.
        explainFeed(*feed.pSum, pu8Data + (u64From - u32Address), static_cast<uint32_t>(u64Cut - u64From));
        u64From = u64Cut + 1;
        if (u64From > part.u32Last) return;
    }
}

void onWalkRun(void* pContext, const RecordBatch& batch, uint32_t u32First, uint32_t u32Count, const WalkView& view) {
    const WalkFeed& feed = *static_cast<const WalkFeed*>(pContext);
    // One call for the whole run saves the cutting of each record. Single records and runs that
    // are not being fed take the loop below, where feedWalkRecord decides.
    if (u32Count > 1 && view.bWalking && view.bFed) {
        // A fed run lies inside the block without the check word: its bytes follow one another.
        const uint32_t u32Last = u32First + u32Count - 1;
        explainFeed(*feed.pSum, batch.u8Data + batch.u32DataAt[u32First],
                    batch.u32DataAt[u32Last] + batch.u8DataCount[u32Last] - batch.u32DataAt[u32First]);
        return;
    }
    for (uint32_t u32Record = u32First; u32Record < u32First + u32Count; u32Record++)
        feedWalkRecord(feed, batch.u32Address[u32Record], batch.u8DataCount[u32Record], batch.u8Data + batch.u32DataAt[u32Record], view);
}

void onWalkLine(void* pContext, const LineSpan&, uint32_t, const S2Record& record, const WalkView& view) {
    // Records that reach the listener as lines take the same path as batched ones once they prove
    // to be complete data records; truncated ones are left out.
    if (!isDataRecord(record) || record.u8Truncated) return;
    feedWalkRecord(*static_cast<const WalkFeed*>(pContext), record.u32S2Address, record.u8S2DataCount, record.u8S2Data, view);
}

// The check address that leaves nothing out: past the 24-bit space, in no block.
constexpr uint32_t u32NoCheckWord = 0x1000000;

// The loader's addresses u32From to u32End - 1, after those before them: their bytes (pu8Data) into
// every reading of the pieces they lie in, or, where nothing wrote (null), each fill byte into its
// own. A piece sums its bytes once for every reading while nothing of it is a hole.
void feedLoader(ExplainRun& explain, uint64_t u64From, uint64_t u64End, const uint8_t* pu8Data) {
    // One row for each fill, of which startExplain sets at most three. They are filled on the
    // first hole of a call, so a call that brings data never pays for them.
    uint8_t u8Fills[3][256];
    bool bFillsMade = false;
    // u32PieceAt only moves forward, so the stretches must come in rising address order from the
    // span's first address on. Whatever lies past the last piece is ignored.
    while (u64From < u64End && explain.u32PieceAt < explain.u32Pieces) {
        const uint32_t u32Piece = explain.u32PieceAt;
        const uint64_t u64PieceEnd = explain.u32PieceFirst[u32Piece + 1];
        if (u64From >= u64PieceEnd) {
            explain.u32PieceAt++;
            continue;
        }
        // Up to the end of the stretch or of the piece, whichever comes first; a stretch across a
        // cut is spread over several rounds.
        const uint32_t u32Bytes = static_cast<uint32_t>((u64End < u64PieceEnd ? u64End : u64PieceEnd) - u64From);
        if (pu8Data != nullptr) {
            // The slots of pieceSum are one for each fill, in the order of u8Fill, then one more
            // at index u8Fills for the written bytes alone. Until the piece has a hole all of them
            // would be equal, so only slot 0 is kept up.
            const uint32_t u32Kinds = explain.u8PieceHoles[u32Piece] ? explain.u8Fills + 1u : 1u;
            for (uint32_t u32Kind = 0; u32Kind < u32Kinds; u32Kind++) explainFeed(explain.pieceSum[u32Kind][u32Piece], pu8Data, u32Bytes);
            pu8Data += u32Bytes;
        } else {
            // The first hole in a piece is where the slots begin to differ: slot 0 is copied to
            // the others before any fill byte is added. The copy has to come first, or the slots
            // would take over the fill of slot 0.
            if (!explain.u8PieceHoles[u32Piece]) {
                for (uint32_t u32Kind = 1; u32Kind <= explain.u8Fills; u32Kind++) explain.pieceSum[u32Kind][u32Piece] = explain.pieceSum[0][u32Piece];
                explain.u8PieceHoles[u32Piece] = 1;
            }
            if (!bFillsMade) {
                for (uint32_t u32Fill = 0; u32Fill < explain.u8Fills; u32Fill++) memset(u8Fills[u32Fill], explain.u8Fill[u32Fill], sizeof(u8Fills[u32Fill]));
                bFillsMade = true;
            }
            // The slot at index u8Fills is left out on purpose: it holds the stream in which
            // unwritten addresses give no byte at all.
            for (uint32_t u32Fill = 0; u32Fill < explain.u8Fills; u32Fill++)
                for (uint32_t u32Done = 0; u32Done < u32Bytes; u32Done += sizeof(u8Fills[u32Fill])) {
                    const uint32_t u32Chunk = u32Bytes - u32Done < sizeof(u8Fills[u32Fill]) ? u32Bytes - u32Done : sizeof(u8Fills[u32Fill]);
                    explainFeed(explain.pieceSum[u32Fill][u32Piece], u8Fills[u32Fill], u32Chunk);
                }
        }
        u64From += u32Bytes;
    }
}

// The pieces' sums, from nothing again.
void clearPieces(ExplainRun& explain) {
    // Uses u32Pieces, u8Fills and u32PieceFirst, so the pieces must be cut and the fills chosen
    // before.
    for (uint32_t u32Piece = 0; u32Piece < explain.u32Pieces; u32Piece++) {
        for (uint32_t u32Kind = 0; u32Kind <= explain.u8Fills; u32Kind++) explain.pieceSum[u32Kind][u32Piece] = ExplainSum{};
        explain.u8PieceHoles[u32Piece] = 0;
    }
    explain.u32PieceAt = 0;
    explain.u64LoaderAt = explain.u32PieceFirst[0];
}

// The loader's image as a load pass kept it: runs of written and of unwritten addresses.
void sumImage(ExplainRun& explain, const TargetImage& target) {
    // Starts from empty sums, so bytes that were streamed in earlier are not counted twice.
    clearPieces(explain);
    const uint32_t u32End = explain.u32PieceFirst[explain.u32Pieces];
    uint32_t u32At = explain.u32PieceFirst[0];
    while (u32At < u32End) {
        const bool bWritten = loaderWrote(target, u32At);
        uint32_t u32RunEnd = u32At + 1;
        while (u32RunEnd < u32End) {
            // Looks for the end of the run up to 64 addresses at a time: the shift brings the bit
            // of u32RunEnd to position 0. At address 0x105, bit 5 of its word, 59 bits are left to
            // look at.
            const uint64_t u64Word = target.u64Written[u32RunEnd / 64] >> (u32RunEnd % 64);
            const uint32_t u32BitsLeft = 64 - u32RunEnd % 64;
            // The shift brings in zeros at the top, which the inversion for a written run would
            // turn into false ends; the mask removes them. A full word has its own case because
            // shifting a 64-bit value by 64 is undefined.
            const uint64_t u64Mask = u32BitsLeft == 64 ? ~uint64_t{0} : (uint64_t{1} << u32BitsLeft) - 1;
            const uint64_t u64Stop = (bWritten ? ~u64Word : u64Word) & u64Mask;
            // The test is needed as well as quick: __builtin_ctzll has no defined result for 0.
            if (u64Stop != 0) {
                u32RunEnd += static_cast<uint32_t>(__builtin_ctzll(u64Stop));
                break;
            }
            u32RunEnd += u32BitsLeft;
        }
        // The last word can reach past the span, so the run's end is brought back to it.
        if (u32RunEnd > u32End) u32RunEnd = u32End;
        feedLoader(explain, u32At, u32RunEnd, bWritten ? target.u8Byte + u32At : nullptr);
        u32At = u32RunEnd;
    }
}

// The pieces without a hole read the same for every fill.
void finishPieces(ExplainRun& explain) {
    // Must run after the last byte is fed and before joinPieces: until then the slots above 0 of a
    // piece without holes are still empty.
    for (uint32_t u32Piece = 0; u32Piece < explain.u32Pieces; u32Piece++)
        if (!explain.u8PieceHoles[u32Piece])
            for (uint32_t u32Kind = 1; u32Kind <= explain.u8Fills; u32Kind++) explain.pieceSum[u32Kind][u32Piece] = explain.pieceSum[0][u32Piece];
}

// The loader's stream of one reading: the pieces of its ranges in order, the check word's
// pieces left out when it is.
ExplainSum joinPieces(const ExplainRun& explain, uint32_t u32Kind, const uint32_t* pu32List, uint8_t u8Count, bool bLeaveOut,
                      uint32_t u32CheckAddress) {
    ExplainSum sum{};
    for (uint32_t u32Index = 0; u32Index < u8Count; u32Index += 2) {
        // The cuts lie on every edge a range can have, so a piece is wholly inside a range or
        // wholly outside it, and testing its first address is enough.
        for (uint32_t u32Piece = 0; u32Piece < explain.u32Pieces; u32Piece++) {
            const uint32_t u32First = explain.u32PieceFirst[u32Piece];
            if (u32First < pu32List[u32Index] || u32First > pu32List[u32Index + 1]) continue;
            // The check word's bytes are pieces of one address each, thanks to the cuts around it,
            // so they can be skipped without touching their neighbours' sums.
            if (bLeaveOut && explain.u32PieceFirst[u32Piece + 1] == u32First + 1 &&
                (u32First == u32CheckAddress || u32First == u32CheckAddress + 1u))
                continue;
            appendSum(sum, explain.pieceSum[u32Kind][u32Piece]);
        }
    }
    return sum;
}

// Cuts the span into pieces at every address where a range or the check word starts or ends.
void cutPieces(ExplainRun& explain, const RunSettings& settings, uint32_t u32SpanFirst, uint32_t u32SpanLast) {
    uint64_t u64Cut[u32MaxPieces + 1];
    uint32_t u32Cuts = 0;
    const uint64_t u64End = uint64_t{u32SpanLast} + 1;
    // Cuts outside the span and repeated ones are dropped. The span's end itself, one past the
    // last address, is allowed, since it closes the last piece.
    auto addCut = [&](uint64_t u64Address) {
        if (u64Address < u32SpanFirst || u64Address > u64End) return;
        for (uint32_t u32Index = 0; u32Index < u32Cuts; u32Index++)
            if (u64Cut[u32Index] == u64Address) return;
        u64Cut[u32Cuts++] = u64Address;
    };
    addCut(u32SpanFirst);
    addCut(u64End);
    for (uint32_t u32Index = 0; u32Index < settings.u8AddressCount; u32Index += 2) {
        addCut(settings.u32AddressList[u32Index]);
        // The cuts at last, last + 1 and last + 2 are the ends of the three variants of a range.
        // For a block that ends at 0x1FF, a cut at 0x1FF ends it with the last address left out,
        // 0x200 as given, and 0x201 with one address more.
        for (uint32_t u32After = 0; u32After < 3; u32After++) addCut(uint64_t{settings.u32AddressList[u32Index + 1]} + u32After);
    }
    if (settings.u8PatchRequested)
        for (uint32_t u32After = 0; u32After < 3; u32After++) addCut(uint64_t{settings.u32CheckAddress} + u32After);
    // In ascending order.
    for (uint32_t u32Index = 1; u32Index < u32Cuts; u32Index++)
        for (uint32_t u32Back = u32Index; u32Back > 0 && u64Cut[u32Back - 1] > u64Cut[u32Back]; u32Back--) {
            const uint64_t u64Swap = u64Cut[u32Back];
            u64Cut[u32Back] = u64Cut[u32Back - 1];
            u64Cut[u32Back - 1] = u64Swap;
        }
    // One piece fewer than cuts. The last entry of u32PieceFirst is the end of the last piece,
    // which is why u32PieceFirst[u32Piece + 1] can be read for every piece.
    explain.u32Pieces = u32Cuts - 1;
    for (uint32_t u32Index = 0; u32Index < u32Cuts; u32Index++) explain.u32PieceFirst[u32Index] = static_cast<uint32_t>(u64Cut[u32Index]);
}

}  // namespace

// The addresses the loader's readings need: from the first block's start to one past the last
// block's end, as the one-more reading takes that address too. Blocks up to 0x1FF give 0x200; at
// 0xFFFFFF there is no next address. Without blocks both come back as 0.
void explainSpan(const RunSettings& settings, uint32_t& u32First, uint32_t& u32Last) {
    u32First = u32Last = 0;
    if (settings.u8AddressCount == 0) return;
    u32First = settings.u32AddressList[0];
    const uint32_t u32BlocksLast = settings.u32AddressList[settings.u8AddressCount - 1];
    u32Last = u32BlocksLast < 0xFFFFFF ? u32BlocksLast + 1 : u32BlocksLast;
}

// Has to run before explainLoaderBytes and explainValue, as it chooses the fills, cuts the pieces
// and empties their sums. The target's own fill is added only when it differs from the two
// standard ones, so no reading is tried twice.
void startExplain(ExplainRun& explain, const RunSettings& settings, uint8_t u8TargetFill) {
    explain.u8Fills = 0;
    explain.u8Fill[explain.u8Fills++] = 0xFF;
    explain.u8Fill[explain.u8Fills++] = 0x00;
    if (u8TargetFill != 0xFF && u8TargetFill != 0x00) explain.u8Fill[explain.u8Fills++] = u8TargetFill;
    uint32_t u32SpanFirst = 0, u32SpanLast = 0;
    explainSpan(settings, u32SpanFirst, u32SpanLast);
    cutPieces(explain, settings, u32SpanFirst, u32SpanLast);
    clearPieces(explain);
}

// Called with an ExplainRun as context for each stretch of bytes the loader's image holds. The gap
// since the last call is fed as unwritten first. Calls must come in rising address order without
// overlap, and none may begin before the span.
void explainLoaderBytes(void* pContext, uint32_t u32First, const uint8_t* pu8Data, uint32_t u32Count) {
    ExplainRun& explain = *static_cast<ExplainRun*>(pContext);
    feedLoader(explain, explain.u64LoaderAt, u32First, nullptr);
    feedLoader(explain, u32First, uint64_t{u32First} + u32Count, pu8Data);
    explain.u64LoaderAt = uint64_t{u32First} + u32Count;
}

// Needs startExplain before it, u16Value set to the value to explain, and, for
// LoaderSource::Stream, all of explainLoaderBytes' calls. It first collects a sum for each
// reading, then compares every algorithm's result with the value.
void explainValue(ExplainRun& explain, const RunSettings& settings, const TargetImage& target, LoaderSource source,
                  uint8_t u8TargetFill, FILE* pfMhxFile) {
    ExplainReading (&readings)[u32MaxReadings] = explain.reading;
    explain.u32Readings = 0;
    explain.u32Matches = 0;
    explain.u8WalkFailed = 0;
    explain.u8RangesSkipped = 0;
    explain.u8WalkUnread = 0;
    // Without blocks there is nothing to read.
    if (settings.u8AddressCount == 0) {
        explain.u32Tried = 0;
        explain.u8LoaderRead = 0;
        return;
    }
    const bool bLoaderKept = source != LoaderSource::None;
    explain.u8LoaderRead = bLoaderKept;
    const uint32_t u32Blocks = settings.u8AddressCount / 2u;
    const uint32_t u32Checks = settings.u8PatchRequested ? 2 : 1;
    // An image is summed here in one go; a stream has already been summed piece by piece and only
    // lacks its tail of unwritten addresses.
    if (source == LoaderSource::Image) sumImage(explain, target);
    if (source == LoaderSource::Stream) {
        // Nothing wrote the addresses after the last record's.
        feedLoader(explain, explain.u64LoaderAt, explain.u32PieceFirst[explain.u32Pieces], nullptr);
    }
    if (bLoaderKept) finishPieces(explain);
    // Every reading, the walk first, then the loader's image by fill; each over every range.
    const uint32_t u32Kinds = 1 + (bLoaderKept ? explain.u8Fills + 1u : 0u);
    for (uint32_t u32Kind = 0; u32Kind < u32Kinds; u32Kind++) {
        // Numbers 0 to 3 are cast to the range kinds that take the whole list, and each number
        // after them stands for one block alone.
        for (uint32_t u32Ranges = 0; u32Ranges < 4 + u32Blocks; u32Ranges++) {
            const ExplainRanges ranges = u32Ranges < 4 ? static_cast<ExplainRanges>(u32Ranges) : ExplainRanges::Block;
            // With a single block, the span and the block alone are the same as the ranges given
            // and would only repeat their matches.
            if (u32Blocks < 2 && (ranges == ExplainRanges::Span || ranges == ExplainRanges::Block)) continue;
            const uint32_t u32Block = u32Ranges < 4 ? 0 : u32Ranges - 4;
            // A copy, so that the caller's list stays as it is while the walk and its completeness
            // check see the changed ranges.
            RunSettings variant = settings;
            if (!rangesOf(settings, ranges, u32Block, variant.u32AddressList, variant.u8AddressCount)) {
                explain.u8RangesSkipped = 1;
                continue;
            }
            for (uint32_t u32Check = 0; u32Check < u32Checks; u32Check++) {
                const bool bIncluded = u32Check == 1;
                ExplainSum sum{};
                if (u32Kind == 0) {
                    const WalkInput input{variant.u32AddressList, variant.u8AddressCount, settings.u8Algorithm,
                                          bIncluded ? u32NoCheckWord : settings.u32CheckAddress};
                    WalkFeed feed{&sum, &input};
                    const WalkListener listener{&feed, false, onWalkRun, onWalkLine, nullptr};
                    initScanState(explain.walkState);
                    // Each walk reads the file again from its start. An error flag left on the
                    // stream by an earlier pass stays set until it is cleared.
                    clearerr(pfMhxFile);
                    if (seekFile(pfMhxFile, 0) != 0) {
                        explain.u8WalkUnread = 1;
                        continue;
                    }
                    if (scanBlocks(pfMhxFile, input, explain.walkState, &listener) != 0 ||
                        incompleteBlocksMessage(explain.walkState, variant) != nullptr) {
                        // A walk that fails, or ends with blocks not completed, drops this reading
                        // only; whatever it had fed goes with the local sum. The flag lets
                        // explainTriedWords say so.
                        explain.u8WalkFailed = 1;
                        continue;
                    }
                } else {
                    sum = joinPieces(explain, u32Kind - 1, variant.u32AddressList, variant.u8AddressCount,
                                     settings.u8PatchRequested && !bIncluded, settings.u32CheckAddress);
                }
                // A reading of no byte gives every algorithm's start value: it explains nothing.
                if (sum.u64Bytes == 0) continue;
                // The slot is claimed only by the increment after the results are stored, so
                // skipped readings leave no gaps and row n of u16Result belongs to reading n.
                ExplainReading& reading = readings[explain.u32Readings];
                reading.u8Loader = u32Kind != 0;
                // For the walk, fill and u8Fill carry no meaning; u8Loader has to be checked
                // before they are read.
                reading.fill = u32Kind == explain.u8Fills + 1u ? ExplainFill::None : ExplainFill::Byte;
                reading.u8Fill = u32Kind >= 1 && u32Kind <= explain.u8Fills ? explain.u8Fill[u32Kind - 1] : 0;
                reading.ranges = ranges;
                reading.u8Block = static_cast<uint8_t>(u32Block);
                reading.u8CheckIncluded = bIncluded;
                for (uint32_t u32Algorithm = 0; u32Algorithm < u32ExplainAlgorithms; u32Algorithm++)
                    explain.u16Result[explain.u32Readings][u32Algorithm] = explainResult(sum, u32Algorithm);
                explain.u32Readings++;
            }
        }
    }
    // The factor 2 is for the two byte orders of each result.
    explain.u32Tried = explain.u32Readings * u32ExplainAlgorithms * 2;
    // The matches, fewest differences from mhxsum's own rule first.
    const uint32_t u32Own = settings.u8Algorithm == CheckAlgorithm::Crc16 ? 0 : 1;
    // There are five yes-or-no differences: loader, ranges, check word, algorithm and byte order.
    // One pass for each count gives the sorted order without a sort, and equal counts stay in
    // reading order. The loader's image with the last address left out and mhxsum's own algorithm,
    // not swapped, comes in pass 2.
    for (uint32_t u32Differences = 0; u32Differences <= 5; u32Differences++) {
        for (uint32_t u32Reading = 0; u32Reading < explain.u32Readings; u32Reading++) {
            const ExplainReading& reading = readings[u32Reading];
            const uint32_t u32ReadingDifferences =
                reading.u8Loader + (reading.ranges != ExplainRanges::Given) + reading.u8CheckIncluded;
            for (uint32_t u32Algorithm = 0; u32Algorithm < u32ExplainAlgorithms; u32Algorithm++) {
                const uint16_t u16Value = explain.u16Result[u32Reading][u32Algorithm];
                for (uint32_t u32Swapped = 0; u32Swapped < 2; u32Swapped++) {
                    const uint16_t u16Given = u32Swapped ? static_cast<uint16_t>(u16Value << 8 | u16Value >> 8) : u16Value;
                    // A value whose bytes are the same either way is one reading, not two.
                    if (u16Given != explain.u16Value || (u32Swapped && u16Given == u16Value)) continue;
                    if (u32ReadingDifferences + (u32Algorithm != u32Own) + u32Swapped != u32Differences) continue;
                    ExplainMatch& match = explain.match[explain.u32Matches++];
                    match.reading = reading;
                    match.u8Algorithm = static_cast<uint8_t>(u32Algorithm);
                    match.u8Swapped = static_cast<uint8_t>(u32Swapped);
                    match.u8Differences = static_cast<uint8_t>(u32Differences);
                    // Marks the one combination in which the target differs from mhxsum only by
                    // reading its loaded image, with its own fill in the holes: same ranges, same
                    // algorithm, same byte order, check word left out.
                    match.u8TargetsView = reading.u8Loader && reading.fill == ExplainFill::Byte && reading.u8Fill == u8TargetFill &&
                                          reading.ranges == ExplainRanges::Given && !reading.u8CheckIncluded &&
                                          u32Algorithm == u32Own && !u32Swapped;
                }
            }
        }
    }
}

namespace {

// Appends formatted text to u8Text, never past its end.
template <uint32_t N>
__attribute__((format(printf, 3, 4))) void appendText(char (&u8Text)[N], uint32_t& u32Used, const char* pcFormat, ...) {
    // u32Used is the length without the terminator and stays at N - 1 at most. Once the text is
    // full, further calls do nothing.
    if (u32Used >= N - 1) return;
    va_list args;
    va_start(args, pcFormat);
    const int s32Written = vsnprintf(u8Text + u32Used, N - u32Used, pcFormat, args);
    va_end(args);
    // vsnprintf returns the length it wanted, not the length it wrote, so the sum is capped. With
    // N = 96 and 90 used, a text of 20 characters is cut to 5 and u32Used becomes 95.
    if (s32Written > 0) u32Used = u32Used + static_cast<uint32_t>(s32Written) < N - 1 ? u32Used + static_cast<uint32_t>(s32Written) : N - 1;
}

}  // namespace

const char* explainRangesKey(ExplainRanges ranges) {
    switch (ranges) {
        case ExplainRanges::Given: return "given";
        case ExplainRanges::ExclusiveEnd: return "exclusive_end";
        case ExplainRanges::OneMore: return "one_more";
        case ExplainRanges::Span: return "span";
        default: return "block";
    }
}

// Takes the same settings as explainValue did, since the addresses in the text come from them and
// not from the match.
void explainMatchWords(const ExplainMatch& match, const RunSettings& settings, char (&u8Text)[u32MatchWords]) {
    uint32_t u32Used = 0;
    u8Text[0] = '\0';
    const ExplainReading& reading = match.reading;
    const uint32_t u32Own = settings.u8Algorithm == CheckAlgorithm::Crc16 ? 0 : 1;
    // The walk over the given ranges with mhxsum's own algorithm: only the byte order can still
    // differ, so a short sentence replaces the full description.
    if (!reading.u8Loader && reading.ranges == ExplainRanges::Given && !reading.u8CheckIncluded && match.u8Algorithm == u32Own) {
        appendText(u8Text, u32Used, "mhxsum's value%s", match.u8Swapped ? " stored high byte first" : "");
        return;
    }
    appendText(u8Text, u32Used, "%s", explainAlgorithmName(match.u8Algorithm));
    // mhxsum's own two algorithms are named without parameters; the catalogue's models and the
    // plain sums get their description in brackets.
    if (match.u8Algorithm >= u32FirstCatalogue) {
        char u8Words[96];
        explainAlgorithmWords(match.u8Algorithm, u8Words);
        appendText(u8Text, u32Used, " (%s)", u8Words);
    }
    if (!reading.u8Loader) {
        appendText(u8Text, u32Used, " over the bytes mhxsum counts");
    } else if (reading.fill == ExplainFill::None) {
        appendText(u8Text, u32Used, " over the loader's image, only the bytes written");
    } else {
        appendText(u8Text, u32Used, " over the loader's image, 0x%02X where nothing is written", reading.u8Fill);
    }
    const uint32_t u32Blocks = settings.u8AddressCount / 2u;
    switch (reading.ranges) {
        case ExplainRanges::Given: break;
        case ExplainRanges::ExclusiveEnd:
            appendText(u8Text, u32Used, ", %s last address left out", u32Blocks > 1 ? "each block's" : "the block's");
            break;
        case ExplainRanges::OneMore:
            appendText(u8Text, u32Used, ", %s last address plus one", u32Blocks > 1 ? "each block's" : "the block's");
            break;
        case ExplainRanges::Span:
            appendText(u8Text, u32Used, ", one range 0x%06X-0x%06X", settings.u32AddressList[0],
                       settings.u32AddressList[settings.u8AddressCount - 1]);
            break;
        case ExplainRanges::Block:
            // Blocks are numbered from 0 in the reading and from 1 in the text.
            appendText(u8Text, u32Used, ", block %u alone (0x%06X-0x%06X)", reading.u8Block + 1u,
                       settings.u32AddressList[2 * reading.u8Block], settings.u32AddressList[2 * reading.u8Block + 1]);
            break;
    }
    if (reading.u8CheckIncluded) appendText(u8Text, u32Used, ", the check word included");
    if (match.u8Swapped) appendText(u8Text, u32Used, ", stored high byte first");
    if (match.u8TargetsView) appendText(u8Text, u32Used, " (the target's view)");
}

// Describes the last explainValue on this run, whose counts and flags it reads, so it must come
// after that call.
void explainTriedWords(const ExplainRun& explain, const RunSettings& settings, char (&u8Text)[u32TriedWords]) {
    uint32_t u32Used = 0;
    u8Text[0] = '\0';
    if (settings.u8AddressCount == 0) {
        appendText(u8Text, u32Used, "no block to read: nothing tried");
        return;
    }
    appendText(u8Text, u32Used, "%u variants tried: mhxsum's walk", explain.u32Tried);
    if (explain.u8LoaderRead) {
        appendText(u8Text, u32Used, " and the loader's image with 0xFF, 0x00");
        // Fills 0 and 1 are fixed and named in the text above; a third exists only when the
        // target's own fill is another value.
        if (explain.u8Fills > 2) appendText(u8Text, u32Used, ", 0x%02X", explain.u8Fill[2]);
        appendText(u8Text, u32Used, " or only the bytes written");
    }
    appendText(u8Text, u32Used, "; the blocks as given, %s last address left out and plus one",
               settings.u8AddressCount > 2 ? "each block's" : "the block's");
    if (settings.u8AddressCount > 2) appendText(u8Text, u32Used, ", one range over all, each block alone");
    if (settings.u8PatchRequested) appendText(u8Text, u32Used, "; the check word left out and included");
    appendText(u8Text, u32Used, "; %u algorithms, each as is and byte-swapped", u32ExplainAlgorithms);
    appendText(u8Text, u32Used, ". Not tried:");
    // Each of these optional parts ends in a comma because the fixed list at the end always
    // follows.
    if (!explain.u8LoaderRead) appendText(u8Text, u32Used, " the loader's image (the file could not be read again),");
    if (explain.u8WalkUnread) appendText(u8Text, u32Used, " the walk over any ranges (the file could not be read again),");
    if (explain.u8WalkFailed) appendText(u8Text, u32Used, " the walk over ranges whose blocks the file does not complete,");
    if (explain.u8RangesSkipped) appendText(u8Text, u32Used, " ranges that are no valid -ran list,");
    appendText(u8Text, u32Used,
               " other ranges, other fill bytes, the records in another order, CRC-16 parameters outside the catalogue"
               " (a search of CRC parameters over one reading's bytes finds those), other sums");
}
