/*
 * Moves cameras after their targets and cancels unwanted rotation. CameraFollow waits in a
 * sequence until a hero exists, and until then its LateUpdate does nothing. FollowCamera instead
 * eases from the position set in Start towards a goal clamped to its bounds.
 */
#include "battle/hero/camera_follow.h"

#include "battle/core/game_manager.h"
#include "battle/hero/hero_tank.h"
#include "platform/mathf.h"
#include "platform/render/render_components.h"

namespace ts {

void CameraFollow::Start() { StartSequence("WaitForHero", WaitForHero()); }

Sequence CameraFollow::WaitForHero() {
  while (!playerToFollowTransform) {
    if (GameManager::instance && GameManager::instance->hero)
      playerToFollowTransform = &GameManager::instance->hero->transform();
    if (!playerToFollowTransform) co_await NextFrame();
  }
}

void CameraFollow::LateUpdate() {
  if (!playerToFollowTransform) return;
  Vector3 followed = playerToFollowTransform->position();
  followPoint = followed;
  if (HeroTank* hero = useAimOffset ? BattleHero() : nullptr)
    if (Transform* target = hero->GetClosestTarget()) {
      Vector3 t = target->position();
      // Leans part of the way: a target 10 units off in both x and z shifts the point by 2 and
      // 1.2, while the height is taken wholly from the target.
      followPoint += Vector3((t.x - followed.x) * 0.2f, t.y - followed.y, (t.z - followed.z) * 0.12f);
    }
  transform().SetPosition(
      Vector3::SmoothDamp(transform().position(), followPoint, moveVelocity, m_DampTime, Time::unscaledDeltaTime()));
}

void FollowCamera::Start() {
  offsetPosition = StartOffset();
  if (target) needCamera = currentCamera = target->position() + offsetPosition;
  if (Camera* cam = Camera::main()) {
    const DisplayState& d = gameObject().engine().display();
    float aspect = d.height > 0 ? static_cast<float>(d.width) / static_cast<float>(d.height) : 16.0f / 9.0f;
    // A narrower screen gets a larger angle: 16:9 gives 26 degrees, 4:3 about 34.7.
    cam->fieldOfView = 46.22222f / aspect;
  }
}

void FollowCamera::LateUpdate() {
  if (!target) return;
  Vector3 want = target->position() + offsetPosition;
  want.x = Mathf::Clamp(want.x, bBottom - 5, bTop + 5);
  want.z = Mathf::Clamp(want.z, bLeft - 5, bRight + 5);
  needCamera = want;
  // The share of the gap closed this frame: 0.1 at a 0.02 s step, 0.2 at 0.04 s.
  float k = 0.1f * Time::deltaTime() * 50;
  currentCamera += (needCamera - currentCamera) * k;
  transform().SetPosition(currentCamera);
}

void NoRotatable::Update() {
  // A parent yaw of 90 gives a local yaw of -90, which add up to 0.
  float parentYaw = transform().parent() ? transform().parent()->eulerAngles().y : 0;
  transform().SetLocalRotation(Quaternion::Euler(0, -parentYaw, 0));
}

void ResetRotation::Update() { transform().SetRotation(Quaternion::identity()); }

}  // namespace ts
