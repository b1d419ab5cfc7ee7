// Starts the secondary ad network once per run, with the game identifier for the platform and the
// controller's test mode, and has the three ad-unit adapters load their first ads when it is ready.
#pragma once

#include <string>

#include "engine/ads/AdTypes.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class VexaADSInitilization : public engine::Component {
  public:
    // The studio's own identifier on the secondary network, for test mode and the editor.
    static constexpr const char* k_builtin_game_id = "5530117";

    std::string _gameId;

    void awake() override;  // chooses the game identifier and initialises

    void InitializeAds();
    void initialisation_complete();
    void initialisation_failed(const engine::ads::AdFailure& failure);

    static void reflect(engine::TypeBuilder<VexaADSInitilization>& t);

  private:
    bool test_mode_ = true;
    engine::WarnOnce warned_;
};
