// SPDX-License-Identifier: MIT
// kernels.cpp -- micro-benchmarks of the inner kernels: hex decoding, record parsing and the CRC.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "scan/blockWalk.h"
#include "scan/hexText.h"
#include "scan/mhxReader.h"

namespace {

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
    const char line[] = "S2240113C061C857A598147D7FC55B09F378C0886C1B51F032959BE1AF1F0CC38473B91CB535\r\n";
    S2Record record;
    for (auto _ : state) {
        parseRecordText(line, 76, 1, record);
        benchmark::DoNotOptimize(record.u8S2Data[31]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 32);
}

void BM_Crc16Update(benchmark::State& state) {
    const auto data = randomBytes(static_cast<size_t>(state.range(0)));
    uint16_t crc = 0xFFFF;
    for (auto _ : state) benchmark::DoNotOptimize(crc = crc16Update(crc, data.data(), static_cast<uint32_t>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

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
BENCHMARK(BM_Crc16Update)->Arg(32)->Arg(4096);
BENCHMARK(BM_Crc16Bitwise)->Arg(32)->Arg(4096);
BENCHMARK_MAIN();
