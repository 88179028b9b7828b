// The fuzzed entry points, shared by the libFuzzer targets (clang, GRUBTIDE_FUZZ=ON) and the
// seeded mutation loop that every build runs (MutationLoop_test.cpp).
//
// Each takes arbitrary bytes and returns "" when the code under test behaved: it may refuse the
// input, but then with a clear message. A non-empty result says which promise was broken; a
// crash, a sanitizer report or a hang is a failure by itself.
// Not thread-safe: each target keeps one scratch folder or backend per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace grubtide::fuzz {

// Content::Load over a scratch content folder holding a fixed project.json and the input as
// scenes/Fuzz.json. When the input contains a line "%%", the text after it is written as
// templates/Fuzz.json (so scenes can refer to template "Fuzz").
[[nodiscard]] std::string FuzzContent(const std::uint8_t* data, std::size_t size);

// InputScript::Parse over the input text.
[[nodiscard]] std::string FuzzScript(const std::uint8_t* data, std::size_t size);

// Backend::Handle on a temporary SQLite store with one signed-in account, one device session
// and one game-service player. Input: "<METHOD> <target>" on the first line, then header lines
// "Name: value", an empty line, then the body. In the target, headers and body, $UID, $DEVICE,
// $ACCOUNT_TOKEN, $DEVICE_TOKEN and $PLAYER_TOKEN stand for those ids and tokens.
[[nodiscard]] std::string FuzzBackend(const std::uint8_t* data, std::size_t size);

// The input as the bytes of one connection to the real HttpServer on a loopback port, with one
// signed-in account ($TOKEN and $UID stand for its token and id); the client closes its side
// after sending. Every answer must be well-formed HTTP and every refusal JSON; the server must
// close the connection and keep taking new ones.
[[nodiscard]] std::string FuzzHttp(const std::uint8_t* data, std::size_t size);

// RunRecord::Parse over the input text; what parses must write back to the same record.
[[nodiscard]] std::string FuzzRunRecord(const std::uint8_t* data, std::size_t size);

// VerifyRun over the input as a record of the build "fuzz", at most 300 frames replayed.
[[nodiscard]] std::string FuzzVerifier(const std::uint8_t* data, std::size_t size);

}  // namespace grubtide::fuzz
