/*
 * Turns engine callbacks into lines of text, so a test can compare the order of calls with an
 * expected list. Recorders and the module can share one journal, and entries stand in the order
 * the callbacks ran. The journal is held by reference and must outlive every object that writes to
 * it.
 */
#pragma once
// Components and modules that write what the engine called into a shared journal.
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace testing_support {

using Journal = std::vector<std::string>;

class Recorder : public engine::Component {
  public:
    // The inner id names the parameter, not the member, so the move is from the argument.
    Recorder(Journal& j, std::string id) : journal(j), id(std::move(id)) {}
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Note(const std::string& what) { journal.push_back(id + "." + what); }

    Journal& journal;
    std::string id;
};

class RecorderModule : public engine::EngineModule {
  public:
    explicit RecorderModule(Journal& j) : journal(j) {}
    void PollInput() override { journal.push_back("module.PollInput"); }
    void FixedStep(float) override { journal.push_back("module.FixedStep"); }
    void UiEvents() override { journal.push_back("module.UiEvents"); }
    void StepTweens(float) override { journal.push_back("module.StepTweens"); }
    void Render() override { journal.push_back("module.Render"); }
    Journal& journal;
};

}  // namespace testing_support
