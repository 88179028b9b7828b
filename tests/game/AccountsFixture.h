// The account components against the real backend: a grubtide-server on a free loopback port
// reached over HTTP, or the same server logic in-process on a SQLite file. Each test runs on
// both. The game's services go through a transport that a test can hold, to decide exactly when
// an answer arrives; the test's own sessions (seeding records, rival accounts) bypass it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestServer.h"
#include "engine/content/Content.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/AppSetup.h"
#include "game/GameComponents.h"
#include "game/accounts/AccountServices.h"
#include "game/accounts/BackendInit.h"
#include "game/flow/GameManager.h"
#include "services/HttpTransport.h"
#include "services/inprocess/InProcessTransport.h"

namespace accountstest {

using grubtide::services::Result;
using grubtide::services::Status;
using grubtide::services::Transport;
using grubtide::services::TransportRequest;
using grubtide::services::TransportResponse;
using grubtide::services::UserPtr;
using grubtide::services::Value;

constexpr const char* kPassword = "correct horse";

enum class Kind { kHttp, kInProcess };

inline std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
    return info.param == Kind::kHttp ? "Http" : "InProcess";
}

// Passes requests on, except while held: then those whose target starts with the held prefix
// wait until released (or until the game closes and cuts them off). Counts requests.
class HoldingTransport final : public Transport {
public:
    explicit HoldingTransport(std::shared_ptr<Transport> inner) : inner_(std::move(inner)) {}
    TransportResponse Send(const TransportRequest& request) override {
        {
            std::unique_lock lock(mutex_);
            ++requests_;
            if (request.target.starts_with(heldPrefix_)) {
                ++waiting_;
                released_.wait(lock, [this] { return !held_ || cutOff_; });
                --waiting_;
            }
            if (down_ && !cutOff_) {
                TransportResponse none;
                none.networkError = downWhy_;
                return none;
            }
        }
        return inner_->Send(request);  // cut off too, once the game closes
    }
    void CutOff() override {
        {
            std::lock_guard lock(mutex_);
            cutOff_ = true;
        }
        inner_->CutOff();
        released_.notify_all();
    }
    void Hold(std::string prefix = "") {
        std::lock_guard lock(mutex_);
        held_ = true;
        heldPrefix_ = std::move(prefix);
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    // While down, every request fails as an unreachable server's would (or, told so, as an
    // offline browser's: "the device is offline").
    void SetDown(bool down, std::string why = "Couldn't connect to server") {
        std::lock_guard lock(mutex_);
        down_ = down;
        downWhy_ = std::move(why);
    }
    // Requests waiting on the hold right now.
    [[nodiscard]] int Waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    [[nodiscard]] int Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    std::shared_ptr<Transport> inner_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::string heldPrefix_;
    bool cutOff_ = false;
    bool down_ = false;
    std::string downWhy_;
    int requests_ = 0;
    int waiting_ = 0;
};

template <typename T>
T Await(const std::function<void(std::function<void(const T&)>)>& start) {
    auto promise = std::make_shared<std::promise<T>>();
    start([promise](const T& value) { promise->set_value(value); });
    return promise->get_future().get();
}

class AccountsTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        if (GetParam() == Kind::kHttp) {
            server_ = std::make_unique<grubtide::testing::TestServer>(true);
        }
        MakeTransport();
        engine::EngineConfig config;
        config.app = grubtide::GameIdentity();
        config.prefDir = (folder_.Path() / "prefs").string();
        eng = std::make_unique<engine::Engine>(config);
        grubtide::RegisterGameComponents(eng->Registry());
        std::string error;
        auto content = engine::Content::Load(GRUBTIDE_TEST_CONTENT_DIR, eng->Registry(), &error);
        ASSERT_NE(content, nullptr) << error;
        eng->SetContent(std::move(content));

        StartServices();
    }

    // A transport to the test's backend, new as each start of the game makes one.
    void MakeTransport() {
        transport_.reset();
        inner_.reset();  // the in-process store closes before it opens again
        if (GetParam() == Kind::kHttp) {
            inner_ = std::make_shared<grubtide::services::HttpTransport>(server_->BaseUrl());
        } else {
            grubtide::services::InProcessOptions local;
            local.databaseFile = folder_.Path() / "local.db";  // its secret stays beside it
            local.cheapPasswordHashing = true;
            local.clock = clock_.AsClock();
            inner_ = std::make_shared<grubtide::services::InProcessTransport>(std::move(local));
        }
        transport_ = std::make_shared<HoldingTransport>(inner_);
    }
    // The game's services on the test's transport, as the app starts them.
    void StartServices() {
        grubtide::AccountServicesOptions options;
        options.prefDir = (folder_.Path() / "prefs").string();
        options.deviceId = eng->DeviceId();
        options.transport = transport_;
        services = grubtide::AccountServices::Create(options);
        services->Gate()->Attach(*eng);
        eng->SetService(services);
    }
    // Quits the services and starts them again on the same preference folder: what the next
    // start of the game finds.
    void RestartServices() {
        services->Gate()->Detach();
        services->Shutdown();
        services.reset();
        MakeTransport();
        StartServices();
    }

    void TearDown() override {
        if (services != nullptr) {
            services->Gate()->Detach();
            services->Shutdown();
        }
        eng.reset();
        services.reset();
    }

    void LoadMenu() {
        std::string error;
        ASSERT_TRUE(eng->LoadSceneNow("MenuScene", &error)) << error;
        Frames(1);
    }
    // Frames as the app runs them: the outbox is pumped after each, on the engine's clock.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
    void Frame() {
        eng->Frame(1.0 / 60.0);
        if (services != nullptr) {
            services->PumpOutbox(eng->GetTime().RealTime());
        }
    }
    // Runs frames until `done` holds. The bound only keeps a broken build from hanging the
    // suite; no test measures time.
    template <class F>
    void FramesUntil(F done, const std::string& what) {
        for (int i = 0; i < 20000 && !done(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(done()) << "never happened: " << what;
    }
    void WaitForLine(const std::string& text) {
        FramesUntil([&] { return log.Contains(text); }, text);
    }
    // Lets every operation started so far on the game's database finish and its main-thread
    // handler run: operations complete in the order they were started.
    void Settle() {
        (void)Await<Result<grubtide::services::DataSnapshot>>([&](auto done) {
            services->Database()->RootReference().Child("users/settle").GetValueOnce(done);
        });
        Frames(2);
    }
    // "info: text" per captured line, in order.
    [[nodiscard]] std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const engine::LogLine& line : log.Lines()) {
            out.push_back(std::string(engine::LogLevelName(line.level)) + ": " + line.text);
        }
        return out;
    }

    // The game's account service signs up (and so signs in) `email` as "Ann"; returns the uid.
    std::string GameSignUp(const std::string& email, const std::string& name = "Ann") {
        const Result<UserPtr> user = Await<Result<UserPtr>>(
            [&](auto done) { services->Accounts()->CreateUser(email, kPassword, name, done); });
        EXPECT_TRUE(user.status.IsOk()) << user.status.Error();
        return user.value != nullptr ? user.value->uid : "";
    }
    // An account of the test's own, beside the game's services.
    std::pair<std::shared_ptr<grubtide::services::AccountService>, std::string> OwnAccount(
        const std::string& email) {
        auto accounts = grubtide::services::AccountService::Create(inner_);
        const Result<UserPtr> user = Await<Result<UserPtr>>(
            [&](auto done) { accounts->CreateUser(email, kPassword, std::string("Bo"), done); });
        EXPECT_TRUE(user.status.IsOk()) << user.status.Error();
        return {accounts, user.value != nullptr ? user.value->uid : ""};
    }
    // Writes / reads through the game's database, as its signed-in sessions.
    void Seed(const std::string& path, Value value) {
        const Status written = Await<Status>([&](auto done) {
            services->Database()->RootReference().Child(path).SetValue(std::move(value), done);
        });
        ASSERT_TRUE(written.IsOk()) << written.Error();
    }
    [[nodiscard]] std::string Stored(const std::string& path) {
        const auto read = Await<Result<grubtide::services::DataSnapshot>>([&](auto done) {
            services->Database()->RootReference().Child(path).GetValueOnce(done);
        });
        EXPECT_TRUE(read.status.IsOk()) << read.status.Error();
        return read.value.GetValue().ToText();
    }

    template <class T>
    T* Get(std::string_view name) {
        engine::GameObject* o = eng->Find(name);
        return o != nullptr ? o->GetComponent<T>() : nullptr;
    }
    // The object of that name, shown or not (Find sees only shown ones).
    engine::GameObject* FindAny(std::string_view name) {
        for (const auto& o : eng->Objects()) {
            if (o->name == name && !o->IsDestroying()) {
                return o.get();
            }
        }
        return nullptr;
    }
    // Opens the menu's account panel (if closed) on its log-in or sign-up form.
    void OpenAccountPanel(bool signUp) {
        engine::GameObject* panel = FindAny("Account Panel");
        ASSERT_NE(panel, nullptr);
        if (!panel->ActiveSelf()) {
            Click("Account Button");
        }
        // The tabs are there while nobody is signed in.
        if (Get<engine::Button>(signUp ? "SignUp Tab Button" : "Login Tab Button") != nullptr) {
            Click(signUp ? "SignUp Tab Button" : "Login Tab Button");
        }
    }
    // The panel on a form. A player meets the forms only while nobody is signed in;
    // BackendInit's own handling of a login or sign-up over a signed-in user is reached by
    // showing the form anyway, as it was before the panel hid it (its next frame hides it).
    void ShowForm(bool signUp) {
        OpenAccountPanel(signUp);
        if (engine::GameObject* view = FindAny("Signed Out View"); !view->ActiveSelf()) {
            view->SetActive(true);
            Click(signUp ? "SignUp Tab Button" : "Login Tab Button");  // its refresh hides it...
            view->SetActive(true);
        }
    }
    // The two forms of the account panel, filled in and sent.
    void SignUpThroughPanel(const std::string& email, const std::string& name,
                            const std::string& password, const std::string& confirm) {
        ShowForm(true);
        Type("Email Input", email);
        Type("Username Input", name);
        Type("Password Input", password);
        Type("CPassword Input", confirm);
        Click("SignUp Button");
    }
    void LoginThroughPanel(const std::string& email, const std::string& password) {
        ShowForm(false);
        Type("Email Login Input", email);
        Type("Password Login Input", password);
        Click("Login Button");
    }
    void Type(std::string_view field, const std::string& text) {
        auto* input = Get<engine::InputField>(field);
        ASSERT_NE(input, nullptr) << field;
        input->SetText(text);
    }
    void Click(std::string_view button) {
        auto* b = Get<engine::Button>(button);
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->Click()) << button;
    }

    grubtide::testing::TempFolder folder_;
    grubtide::testing::ManualClock clock_;
    std::unique_ptr<grubtide::testing::TestServer> server_;
    std::shared_ptr<Transport> inner_;
    std::shared_ptr<HoldingTransport> transport_;
    engine::LogCapture log;
    std::unique_ptr<engine::Engine> eng;
    std::shared_ptr<grubtide::AccountServices> services;
};

}  // namespace accountstest
