// SPDX-License-Identifier: MIT
// kernels.cpp -- micro-benchmarks of the inner kernels: hex decoding, record parsing and the CRC.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "scan/blockWalk.h"
#include "scan/hexText.h"
#include "scan/mhxReader.h"
#include "scan/recordBatch.h"

namespace {

// Measures the throughput of the inner loops on made-up data; decodeWith, readBatchesWith and
// crcWith take the kernel as a pointer, so its variants share one body. A variant fetched through
// a getter call may be null, and the body then skips the benchmark. Input is built before the
// timed loop from a generator with a fixed seed, so runs see the same bytes.
std::vector<uint8_t> randomBytes(size_t size) {
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

std::vector<char> hexText(size_t pairs) {
    static const char digits[] = "0123456789ABCDEF";
    std::vector<char> text;
    for (uint8_t b : randomBytes(pairs)) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    // The 32 zero bytes after the digits keep a load that runs up to 32 bytes past the last pair
    // inside the vector.
    text.resize(text.size() + 32);
    return text;
}

void decodeWith(benchmark::State& state, DecodeHexPairsFunction decode) {
    if (decode == nullptr) {
        state.SkipWithError("not available on this processor");
        return;
    }
    const auto text = hexText(4096);
    uint8_t out[4096];
    for (auto _ : state) {
        // Records hold 32 data bytes: decode in record-sized pieces, as the walk does.
        for (size_t at = 0; at < 4096; at += 32) benchmark::DoNotOptimize(decode(text.data() + 2 * at, out + at, 32));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
void BM_DecodeHexPairs(benchmark::State& state) { decodeWith(state, decodeHexPairs); }
void BM_DecodeHexPairsSse2(benchmark::State& state) { decodeWith(state, decodeHexPairsSse2); }
void BM_DecodeHexPairsPortable(benchmark::State& state) { decodeWith(state, decodeHexPairsPortable); }
void BM_DecodeHexPairsAvx2(benchmark::State& state) { decodeWith(state, decodeHexPairsAvx2()); }

void BM_ParseRecordText(benchmark::State& state) {
    // The count field 24 is 36 in decimal: 3 address bytes, 32 data bytes and the sum. That makes
    // 4 + 2 * 36 = 76 characters, the length passed below, which leaves out CR LF.
    const char line[] = "S2240113C061C857A598147D7FC55B09F378C0886C1B51F032959BE1AF1F0CC38473B91CB535\r\n";
    S2Record record;
    for (auto _ : state) {
        parseRecordText(line, 76, 1, record);
        benchmark::DoNotOptimize(record.u8S2Data[31]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 32);
}

// A read buffer full of common record lines of 32 data bytes with CR LF, read in batches.
void readBatchesWith(benchmark::State& state, PlainBatchFunction pfnBatch, bool bSound) {
    if (pfnBatch == nullptr) {
        state.SkipWithError("not available on this processor");
        return;
    }
    static MhxReader reader;
    static RecordBatch batch;
    const auto text = hexText(u32ReadBufferSize / 2);
    uint32_t u32Fill = 0;
    // A line takes 78 characters: 4 for S224, 6 of address, 64 of data, 2 of sum, and CR LF.
    // Asking for 80 keeps the copy inside the buffer.
    for (uint32_t u32Address = 0; u32Fill + 80 <= u32ReadBufferSize; u32Address += 32) {
        char line[81];
        // The start in the digit text moves on by 78 and wraps at 4096 (0, 78, 156), so
        // neighbouring records differ; it stays even, so data begins on a whole byte. The mask
        // holds the address to six digits and thus the line length fixed.
        snprintf(line, sizeof line, "S224%06X%.64s00\r\n", u32Address & 0xFFFFFFu, text.data() + u32Fill % 4096);
        memcpy(reader.u8Buffer + u32Fill, line, 78);
        u32Fill += 78;
    }
    reader.pu8Data = reader.u8Buffer;
    reader.u32Fill = u32Fill;
    batch.u8WantSound = bSound ? 1 : 0;
    for (auto _ : state) {
        // Rewinds to the first line, so each iteration goes over the same text until a batch comes
        // back empty.
        reader.u32Pos = 0;
        while (pfnBatch(reader, batch) != 0) benchmark::DoNotOptimize(batch.u8Data[0]);
    }
    // Counts text, 78 characters for 32 data bytes, so the rate does not compare directly with
    // BM_DecodeHexPairs, which counts decoded bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * u32Fill);
}
void BM_ReadPlainBatchPortable(benchmark::State& state) { readBatchesWith(state, readPlainBatchPortable, false); }
void BM_ReadPlainBatchAvx2(benchmark::State& state) { readBatchesWith(state, readPlainBatchAvx2(), false); }
void BM_ReadPlainBatchAvx512(benchmark::State& state) { readBatchesWith(state, readPlainBatchAvx512(), false); }
void BM_ReadPlainBatchAvx2Sound(benchmark::State& state) { readBatchesWith(state, readPlainBatchAvx2Sound(), true); }
void BM_ReadPlainBatchAvx512Sound(benchmark::State& state) { readBatchesWith(state, readPlainBatchAvx512Sound(), true); }

void BM_Crc16Update(benchmark::State& state) {
    const auto data = randomBytes(static_cast<size_t>(state.range(0)));
    uint16_t crc = 0xFFFF;
    // Each result is the start value of the next call, so the calls form a chain and cannot
    // overlap as independent ones could.
    for (auto _ : state) benchmark::DoNotOptimize(crc = crc16Update(crc, data.data(), static_cast<uint32_t>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void crcWith(benchmark::State& state, Crc16Function pfnCrc) {
    if (pfnCrc == nullptr) {
        state.SkipWithError("not available on this processor");
        return;
    }
    const auto data = randomBytes(static_cast<size_t>(state.range(0)));
    uint16_t crc = 0xFFFF;
    for (auto _ : state) benchmark::DoNotOptimize(crc = pfnCrc(crc, data.data(), static_cast<uint32_t>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
void BM_Crc16Table(benchmark::State& state) { crcWith(state, crc16Table); }
void BM_Crc16Clmul(benchmark::State& state) { crcWith(state, crc16Clmul()); }
void BM_Crc16Vpclmul512(benchmark::State& state) { crcWith(state, crc16Vpclmul512()); }

void BM_Crc16Bitwise(benchmark::State& state) {
    const auto data = randomBytes(static_cast<size_t>(state.range(0)));
    uint16_t crc = 0xFFFF;
    for (auto _ : state) benchmark::DoNotOptimize(crc = crc16Bitwise(crc, data.data(), static_cast<uint32_t>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_DecodeHexPairs);
BENCHMARK(BM_DecodeHexPairsAvx2);
BENCHMARK(BM_DecodeHexPairsSse2);
BENCHMARK(BM_DecodeHexPairsPortable);
BENCHMARK(BM_ParseRecordText);
BENCHMARK(BM_ReadPlainBatchPortable);
BENCHMARK(BM_ReadPlainBatchAvx2);
BENCHMARK(BM_ReadPlainBatchAvx512);
BENCHMARK(BM_ReadPlainBatchAvx2Sound);
BENCHMARK(BM_ReadPlainBatchAvx512Sound);
// 32 is the data of one record, where the cost of the call itself weighs more. BM_Crc16Bitwise
// runs the same two sizes for comparison.
BENCHMARK(BM_Crc16Update)->Arg(32)->Arg(4096);
// 2048 bytes: a batch of 64 records of 32 data bytes, as the walk feeds the CRC.
BENCHMARK(BM_Crc16Table)->Arg(2048);
BENCHMARK(BM_Crc16Clmul)->Arg(2048);
BENCHMARK(BM_Crc16Vpclmul512)->Arg(2048);
BENCHMARK(BM_Crc16Bitwise)->Arg(32)->Arg(4096);
BENCHMARK_MAIN();
