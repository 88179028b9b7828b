// The web folder served beside the API: which files come back, with which headers, and which
// requests are refused without reading outside the folder.
#include "server/StaticFiles.h"

#include "server/Backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace grubtide::server {
namespace {

namespace fs = std::filesystem;

// Builds a fresh folder tree for each test and calls StaticFiles::Serve directly, with no socket
// or running server between them.
class StaticFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart; remove_all clears what
        // an earlier process with the same id may have left.
        base_ = fs::temp_directory_path() / ("grubtide-static-" + std::to_string(::getpid()));
        fs::remove_all(base_);
        // The site is a subfolder, so that a real file, outside.txt, lies just beyond it for
        // escaping requests to find.
        site_ = base_ / "site";
        fs::create_directories(site_ / "sub");
        Write(site_ / "index.html", "<!doctype html>home");
        Write(site_ / "sub" / "index.html", "sub home");
        // The length is given because the bytes contain NULs: without it the string would end at
        // the first one and be empty.
        Write(site_ / "grubtide.0123abcd.wasm", std::string("\0asm\1\0\0\0", 8));
        Write(site_ / "grubtide.js", "plain js");
        // Not real gzip data: the differing text shows which of the two files was sent.
        Write(site_ / "grubtide.js.gz", "gzipped js");
        Write(site_ / "a b.txt", "spaced");
        Write(site_ / "watch.html", "the viewer");
        Write(site_ / ".secret", "hidden");
        Write(base_ / "outside.txt", "outside");
        // One link leads out of the site and must be refused; the other stays inside and is served
        // like its target.
        fs::create_symlink(base_ / "outside.txt", site_ / "escape.txt");
        fs::create_symlink(site_ / "grubtide.js", site_ / "link.js");
    }
    void TearDown() override { fs::remove_all(base_); }

    static void Write(const fs::path& p, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before the next request reads them.
        std::ofstream(p, std::ios::binary) << bytes;
    }

    [[nodiscard]] Response Get(const std::string& target, std::vector<Header> headers = {},
                               const std::string& method = "GET") const {
        // A new StaticFiles for every request, so nothing an earlier object held can carry over to
        // the next one.
        const StaticFiles files(site_);
        Request request;
        request.method = method;
        request.target = target;
        request.headers = std::move(headers);
        return files.Serve(request);
    }

    // Gives the first header of that name in any letter case; nullopt tells a missing header from
    // one with an empty value.
    static std::optional<std::string> HeaderOf(const Response& r, const std::string& name) {
        for (const Header& h : r.headers) {
            if (EqualsIgnoreCase(h.name, name)) {
                return h.value;
            }
        }
        return std::nullopt;
    }

    fs::path base_;
    fs::path site_;
};

TEST_F(StaticFilesTest, ServesFilesWithTypesAndCacheRules) {
    struct Case {
        std::string target;
        std::string body;
        std::string type;
        std::string cache;
    };
    // The query plays no part in finding the file, a folder with a trailing slash gives its
    // index.html, and %20 is decoded. Only the name with a hash in it may be cached for long,
    // 31536000 seconds being 365 days; the others must be revalidated.
    const Case cases[] = {
        {"/", "<!doctype html>home", "text/html; charset=utf-8", "no-cache"},
        {"/index.html?v=3", "<!doctype html>home", "text/html; charset=utf-8", "no-cache"},
        {"/sub/", "sub home", "text/html; charset=utf-8", "no-cache"},
        {"/grubtide.0123abcd.wasm", std::string("\0asm\1\0\0\0", 8), "application/wasm",
         "public, max-age=31536000, immutable"},
        {"/grubtide.js", "plain js", "text/javascript; charset=utf-8", "no-cache"},
        {"/a%20b.txt", "spaced", "text/plain; charset=utf-8", "no-cache"},
        {"/link.js", "plain js", "text/javascript; charset=utf-8", "no-cache"},
        // Every run's watch page is the one viewer.
        {"/watch/Abc123xyz", "the viewer", "text/html; charset=utf-8", "no-cache"},
        {"/watch/Abc123xyz?t=20", "the viewer", "text/html; charset=utf-8", "no-cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const Response r = Get(c.target);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(HeaderOf(r, "Content-Type"), c.type);
        EXPECT_EQ(HeaderOf(r, "Cache-Control"), c.cache);
        // These requests send no Accept-Encoding, so even grubtide.js, which has a .gz file beside
        // it, must come back plain.
        EXPECT_FALSE(HeaderOf(r, "Content-Encoding"));
        EXPECT_TRUE(HeaderOf(r, "ETag"));
    }
}

TEST_F(StaticFilesTest, SendsTheGzipTwinOnlyToClientsThatAcceptIt) {
    struct Case {
        std::optional<std::string> acceptEncoding;
        bool gzip;
    };
    // A q of 0 is a refusal, and "*" stands for any coding not named. An entry that names gzip
    // beats the star in either order: "*;q=0, gzip" gets the twin, "gzip;q=0, *" does not.
    const Case cases[] = {
        {std::nullopt, false}, {"gzip, deflate, br", true}, {"br;q=1.0, GZIP;q=0.5", true},
        {"gzip;q=0", false},   {"identity", false},         {"*", true},
        {"*;q=0, gzip", true}, {"gzip;q=0, *", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acceptEncoding.value_or("(none)"));
        std::vector<Header> headers;
        if (c.acceptEncoding) {
            headers.push_back({"Accept-Encoding", *c.acceptEncoding});
        }
        const Response r = Get("/grubtide.js", headers);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, c.gzip ? "gzipped js" : "plain js");
        EXPECT_EQ(HeaderOf(r, "Content-Encoding"),
                  c.gzip ? std::optional<std::string>("gzip") : std::nullopt);
        EXPECT_EQ(HeaderOf(r, "Content-Type"), "text/javascript; charset=utf-8");
        // Expected on the plain reply too: a cache that stored it without Vary could hand it to
        // every client, whatever they accept.
        EXPECT_EQ(HeaderOf(r, "Vary"), "Accept-Encoding");
    }
    // index.html has no .gz twin, so its reply does not depend on the header.
    EXPECT_FALSE(HeaderOf(Get("/index.html", {{"Accept-Encoding", "gzip"}}), "Vary"));
}

TEST_F(StaticFilesTest, RevalidatesWithTheETag) {
    const Response first = Get("/index.html");
    const std::string etag = HeaderOf(first, "ETag").value_or("");
    ASSERT_FALSE(etag.empty());
    // The matching tag comes second, so the whole list has to be searched, not just its first
    // entry.
    const Response same = Get("/index.html", {{"If-None-Match", "\"other\", " + etag}});
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.empty());
    EXPECT_EQ(HeaderOf(same, "ETag"), etag);

    // A rebuilt file has a new tag and comes back whole.
    Write(site_ / "index.html", "<!doctype html>rebuilt, longer");
    // The new text also differs in length, so even a rewrite within one tick of the file clock
    // leaves a visible change.
    const Response changed = Get("/index.html", {{"If-None-Match", etag}});
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, "<!doctype html>rebuilt, longer");
    // The gzip variant has a tag of its own, so a cache never mixes the two.
    EXPECT_NE(HeaderOf(Get("/grubtide.js", {{"Accept-Encoding", "gzip"}}), "ETag"),
              HeaderOf(Get("/grubtide.js"), "ETag"));
}

TEST_F(StaticFilesTest, RefusesWhatIsNotAFileOfTheFolder) {
    struct Case {
        std::string method;
        std::string target;
        int status;
    };
    // 400 is for targets that are malformed or forbidden as written, 404 for well-formed ones that
    // lead to no servable file. Escapes count as what they decode to: %2e is a dot, %2f a slash,
    // %5c a backslash and %00 a NUL. "/escape.txt" looks harmless as a path and fails only because
    // its link leaves the folder. "/sub" is a folder asked for without its slash.
    const Case cases[] = {
        {"POST", "/index.html", 405},
        {"PUT", "/", 405},
        {"GET", "index.html", 400},
        {"GET", "", 400},
        {"GET", "/../outside.txt", 400},
        {"GET", "/sub/../../outside.txt", 400},
        {"GET", "/%2e%2e/outside.txt", 400},
        {"GET", "/sub%2f..%2f..%2foutside.txt", 400},
        {"GET", "/.secret", 400},
        {"GET", "/index.html%00.png", 400},
        {"GET", "/..%5coutside.txt", 400},
        {"GET", "/bad%zzescape", 400},
        {"GET", "/bad%2", 400},
        {"GET", "/escape.txt", 404},
        {"GET", "/missing.js", 404},
        {"GET", "/sub", 404},
        {"GET", "/grubtide.js.gz/", 404},
        {"GET", "/watch/", 404},
        {"GET", "/watch/a/b", 404},
        {"GET", "/watch/..", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        const Response r = Get(c.target, {}, c.method);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.body.find("\"error\""), std::string::npos) << r.body;
        // Catches a leaked file and also an echoed path, since several of the targets contain the
        // word themselves.
        EXPECT_EQ(r.body.find("outside"), std::string::npos);
    }
    EXPECT_EQ(HeaderOf(Get("/", {}, "DELETE"), "Allow"), "GET, HEAD");
}

// Beside a site, the backend keeps the API and the public leaderboard; every other path is a
// file's.
TEST(StaticFilesRoutes, LeaveTheApiAndThePublicBoardToTheBackend) {
    // A prefix counts only when the path ends there or goes on with "/" or "?", so "/v1?x" is the
    // backend's and "/v1x.js" is a file's. "/leaderboard.json" is the backend's as well, but
    // "/leaderboard.html" is not.
    for (const char* target :
         {"/v1/accounts", "/v1", "/v1?x", "/readyz", "/leaderboard", "/leaderboard?x",
          "/leaderboard.json", "/leaderboard/endless", "/leaderboard/daily.json?page=2"}) {
        EXPECT_TRUE(Backend::Answers(target)) << target;
    }
    for (const char* target : {"/", "/v1x.js", "/index.html", "/leaderboards.html",
                               "/leaderboard.html", "/leaderboardx"}) {
        EXPECT_FALSE(Backend::Answers(target)) << target;
    }
}

TEST(StaticFilesRoot, MustBeAFolder) {
    // The constructor itself throws, so a wrong folder shows up before any request is served.
    EXPECT_THROW(StaticFiles("/nonexistent/grubtide-site"), std::runtime_error);
    // Extensions match in any letter case, and a name without one falls back to plain bytes.
    EXPECT_EQ(StaticFiles::ContentType("GRUBTIDE.WASM"), "application/wasm");
    EXPECT_EQ(StaticFiles::ContentType("noextension"), "application/octet-stream");
    EXPECT_EQ(StaticFiles::ContentType("sprite.png"), "image/png");
}

}  // namespace
}  // namespace grubtide::server
