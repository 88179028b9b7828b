/*
 * Chooses between two transports when called but builds neither: the returned closure owns its
 * settings and makes the transport once it is handed the preference folder, which the HTTP one
 * ignores.
 */
#include "GameTransport.h"

#include <stdexcept>
#include <system_error>

#include "services/HttpTransport.h"

namespace grubtide {

TransportMaker GameTransport(std::string backendUrl, services::InProcessOptions local) {
    if (!backendUrl.empty()) {
        return [url = std::move(backendUrl)](const std::filesystem::path& /*prefDir*/) {
            return std::shared_ptr<services::Transport>(
                std::make_shared<services::HttpTransport>(url));
        };
    }
    return [local = std::move(local)](const std::filesystem::path& prefDir) {
        std::error_code ec;
        // A folder that already exists sets no error, so only a real failure throws.
        std::filesystem::create_directories(prefDir, ec);
        if (ec) {
            throw std::runtime_error("cannot create the preference folder \"" + prefDir.string() +
                                     "\": " + ec.message());
        }
        // Copied because the lambda's captures are const, and another call needs them unchanged.
        services::InProcessOptions options = local;
        options.databaseFile = prefDir / "backend.db";
        options.secretFile.clear();
        return std::shared_ptr<services::Transport>(
            std::make_shared<services::InProcessTransport>(std::move(options)));
    };
}

}  // namespace grubtide
