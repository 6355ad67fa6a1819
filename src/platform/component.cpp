/*
 * Forwards a component's everyday calls to its game object and that object's engine, and runs the
 * callbacks that go with switching it on or off. Delayed calls and sequences are handed to the
 * engine together with the component they belong to; those requested by name alone are first
 * checked against the names the class registers. SetEnabled and isActiveAndEnabled test owner_
 * themselves, while the methods that simply reach through it need an attached component.
 */
#include "platform/component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/sequence.h"

namespace ts {

Transform& Component::transform() const { return owner_->transform(); }
std::string& Component::name() const { return owner_->name; }
const std::string& Component::tag() const { return owner_->tag; }
bool Component::CompareTag(std::string_view tag) const { return owner_->CompareTag(tag); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Without an active object only the flag changes; no callback runs here.
  if (!owner_ || !owner_->activeInHierarchy() || destroying_) return;
  Engine& e = owner_->engine();
  if (enabled) {
    // Awake comes once, ahead of OnEnable. The flag is set before the call so that a nested
    // SetEnabled does not run Awake again.
    if (!awoken_) {
      awoken_ = true;
      Awake();
    }
    OnEnable();
    // Start is queued with the engine, not called here.
    e.QueueStart(*this);
  } else if (awoken_) {
    OnDisable();
  }
  e.NotifyLiveChanged(*this);
}

namespace {
bool Registered(const Component& c, std::string_view name, const char* call) {
  if (c.HasMethod(name)) return true;
  Log::Error(std::string(call) + ": " + c.typeName() + " has no method '" + std::string(name) +
             "' (list it in the class's kMethods)");
  return false;
}
}  // namespace

// End of the lookup chain: each Behaviour searches its own kSequences and then asks its base, so a
// name that matched nowhere arrives here.
Sequence Component::MakeSequence(std::string_view) { return Sequence(); }

void Component::Invoke(std::string_view name, float delay) {
  if (!Registered(*this, name, "Invoke")) return;
  owner_->engine().ScheduleInvoke(*this, name, delay, 0, nullptr);
}
void Component::Invoke(std::string_view name, float delay, std::function<void()> fn) {
  owner_->engine().ScheduleInvoke(*this, name, delay, 0, std::move(fn));
}
void Component::InvokeRepeating(std::string_view name, float delay, float rate) {
  // Written as a negation so that NaN is refused too. A rate of 0 must not pass, since that is how
  // Invoke asks for a single call.
  if (!(rate > 0)) {
    Log::Error("InvokeRepeating '" + std::string(name) + "': the rate must be positive");
    return;
  }
  if (!Registered(*this, name, "InvokeRepeating")) return;
  owner_->engine().ScheduleInvoke(*this, name, delay, rate, nullptr);
}
void Component::InvokeRepeating(std::string_view name, float delay, float rate, std::function<void()> fn) {
  if (!(rate > 0)) {
    Log::Error("InvokeRepeating '" + std::string(name) + "': the rate must be positive");
    return;
  }
  owner_->engine().ScheduleInvoke(*this, name, delay, rate, std::move(fn));
}
void Component::CancelInvoke(std::string_view name) { owner_->engine().CancelInvokes(*this, name); }
void Component::CancelInvoke() { owner_->engine().CancelInvokes(*this, std::nullopt); }
bool Component::IsInvoking(std::string_view name) const { return owner_->engine().HasInvoke(*this, name); }
bool Component::IsInvoking() const { return owner_->engine().HasInvoke(*this, std::nullopt); }

SequenceHandle Component::StartSequence(std::string_view name, Sequence seq) {
  return owner_->engine().StartSequence(*this, name, std::move(seq));
}
SequenceHandle Component::StartSequence(std::string_view name) {
  if (!HasSequenceMethod(name)) {
    Log::Error("StartSequence: " + std::string(typeName()) + " has no sequence '" + std::string(name) +
               "' (list it in the class's kSequences)");
    return {};
  }
  return StartSequence(name, MakeSequence(name));
}
SequenceHandle Component::StartSequence(Sequence seq) { return StartSequence("", std::move(seq)); }
void Component::StopSequence(std::string_view name) { owner_->engine().StopSequences(*this, name); }
void Component::StopSequence(SequenceHandle h) {
  // An empty handle is ignored here, not passed on as id 0.
  if (h) owner_->engine().StopSequences(*this, std::nullopt, h.id);
}
void Component::StopAllSequences() { owner_->engine().StopSequences(*this, std::nullopt); }
bool Component::IsSequenceRunning(std::string_view name) const { return owner_->engine().HasSequence(*this, name); }

namespace detail {
std::string DemangledName(const char* mangled) {
  int status = 0;
  // __cxa_demangle returns memory from malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> p(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string n = status == 0 && p ? p.get() : mangled;
  // Cuts the namespace at the front only: ts::HeroTank becomes HeroTank.
  if (n.rfind("ts::", 0) == 0) n = n.substr(4);
  return n;
}
}  // namespace detail

}  // namespace ts
