// Tweens and sequences, driven frame by frame at a fixed 1/60 s step (or by whole steps
// where a test is about left-over time), on real objects of the object tree.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/core/Log.h"
#include "platform/input/PanelGroup.h"
#include "platform/core/Random.h"
#include "platform/scene/Text.h"
#include "platform/anim/Tween.h"

namespace tiles {
namespace {

// Float step of one frame. Sums of it are not exact, hence the tolerances in most checks made
// partway through a tween.
constexpr float kFrame = 1.0f / 60.0f;

// Fixture with one object carrying an image, a text and a panel group, so that tweens write to
// real components. Tests build tweens, step the engine by hand and read the fields back; apart
// from the frame loop test, no clock is involved and a test decides exactly how much time passes.
class TweenTest : public ::testing::Test {
 protected:
  // The engine's tweens, its default ease, the random seed and the log outlive a single test, so
  // each is put back here. The ease matters because some tests switch the default to Linear, and
  // the fixed seed makes draws from Random repeat from run to run.
  void SetUp() override {
    TweenEngine::KillAll();
    TweenEngine::SetDefaultEase(Ease::OutQuad);
    Random::Seed(7);
    Log::SetEcho(false);
    Log::Clear();
    thing = root.AddChild("Thing");
    rect = &thing->rect();
    image = thing->AddComponent<Image>();
    text = thing->AddComponent<Text>();
    group = thing->AddComponent<PanelGroup>();
  }
  // The test body's locals are already gone here, while endless or paused tweens may still point
  // at them. The tweens are therefore killed, not run to their end, and the count proves that none
  // is left for the next test.
  void TearDown() override {
    TweenEngine::KillAll();
    EXPECT_EQ(TweenEngine::ActiveCount(), 0);
  }

  // Runs `seconds` of 1/60 s frames (rounded to whole frames).
  static void Run(float seconds) {
    // Rounds instead of truncating, because a quotient such as 0.5 / kFrame may land just below 30
    // in float and would lose a frame.
    const int frames = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 0; i < frames; ++i) TweenEngine::Update(kFrame);
  }


 public:
  // Public because the step table in a test below reaches these through a plain TweenTest&, which
  // protected access would refuse to a class derived from it. The pointers belong to the tree
  // under root and are valid as long as it is.
  GameObject root{"Root"};
  GameObject* thing = nullptr;
  RectTransform* rect = nullptr;
  Image* image = nullptr;
  Text* text = nullptr;
  PanelGroup* group = nullptr;
};

// --- the timing rules, one row each ---------------------------------------------------

TEST_F(TweenTest, StartValueIsReadWhenTheTweenStartsAfterItsDelay) {
  image->fillAmount = 0;
  tween::Fill(image, 1, 1).SetEase(Ease::Linear).SetDelay(0.5f);
  image->fillAmount = 0.5f;  // changed after building, before the delay ends
  // Uses up exactly the delay, so the tween has only just read its start of 0.5. Half a second
  // later it stands at 0.5 + 0.5 * 0.5 = 0.75; a start read at build time would have given 0.5.
  Run(0.5f);
  EXPECT_NEAR(image->fillAmount, 0.5f, 1e-4);
  Run(0.5f);
  EXPECT_NEAR(image->fillAmount, 0.75f, 1e-4);
  Run(0.5f);
  EXPECT_FLOAT_EQ(image->fillAmount, 1);
}

// The star bar's segments: each starts from the fill as it stands when the sequence
// reaches it, not when the sequence was built.
TEST_F(TweenTest, SequenceChildReadsItsStartWhenTheSequenceReachesIt) {
  image->fillAmount = 0;
  Sequence bar = tween::NewSequence();
  bar.Append(tween::Fill(image, 0.4f, 1).SetEase(Ease::Linear))
      .AppendInterval(1)
      .Append(tween::Fill(image, 1, 1).SetEase(Ease::Linear));
  // One second of the first fill and half of the interval, so the change below falls where no
  // child is writing the value.
  Run(1.5f);
  EXPECT_NEAR(image->fillAmount, 0.4f, 1e-4);
  image->fillAmount = 0.6f;  // moved during the interval
  // Reaches 2.5 s, the middle of the last segment, which runs from 2 s to 3 s: 0.6 + 0.4 * 0.5 =
  // 0.8.
  Run(1.0f);
  EXPECT_NEAR(image->fillAmount, 0.8f, 1e-3);  // halfway from 0.6, not from 0.4
  Run(0.5f);
  EXPECT_FLOAT_EQ(image->fillAmount, 1);
}

TEST_F(TweenTest, FromAppliesItsStartValueAtOnce) {
  rect->localScale = {1, 1, 1};
  image->color.a = 1;
  Sequence reveal = tween::NewSequence();
  // From() without a value swaps the ends: the given 3 becomes the start and the present 1 the
  // end. The scale runs from 0.2 s to 0.4 s; the joined alpha shares its start but waits 0.1 s
  // more, so it runs from 0.3 s to 0.5 s.
  reveal.AppendInterval(0.2f)
      .Append(tween::Scale(rect, 3, 0.2f).From().SetEase(Ease::Linear))  // "from" 3 back to 1
      .Join(tween::Alpha(image, 0, 0.2f).From().SetDelay(0.1f));
  EXPECT_EQ(rect->localScale, (Vec3{3, 3, 3}));  // before any update, inside a sequence
  EXPECT_FLOAT_EQ(image->color.a, 0);
  // Halfway through the scale, 3 back to 1 gives 2, and the alpha is only about to start.
  Run(0.3f);
  EXPECT_NEAR(rect->localScale.x, 2, 1e-3);
  Run(0.2f);
  EXPECT_EQ(rect->localScale, (Vec3{1, 1, 1}));
  EXPECT_FLOAT_EQ(image->color.a, 1);
}

// The rank reveal's badge: scale from (0, 0, 0) to 3, the zero applied at once; the
// gold overlay: alpha from 0 (set at once) to 0.25.
TEST_F(TweenTest, FromAGivenStartAppliesItAtOnce) {
  rect->localScale = {1, 1, 1};
  image->color.a = 1;
  Sequence badge = tween::NewSequence();
  // From(0) keeps 3 as the end and sets only the start; the single number is used for all three
  // axes.
  badge.AppendInterval(0.2f).Append(tween::Scale(rect, 3, 0.2f).SetEase(Ease::Linear).From(0));
  tween::Alpha(image, 0.25f, 0.1f).SetEase(Ease::Linear).From(0);
  EXPECT_EQ(rect->localScale, (Vec3{0, 0, 0}));
  EXPECT_FLOAT_EQ(image->color.a, 0);
  // The badge is 0.1 s into its 0.2 s, so it shows half of 3. The overlay stands outside the
  // sequence and finished its 0.1 s long before.
  Run(0.3f);
  EXPECT_NEAR(rect->localScale.x, 1.5f, 1e-3);
  EXPECT_FLOAT_EQ(image->color.a, 0.25f);
  Run(0.1f);
  EXPECT_EQ(rect->localScale, (Vec3{3, 3, 3}));
  float volume = 0.7f;
  // The relative end is the given 1 added to the 0.7 that stood there before From set the value to
  // 0.
  tween::Float(&volume, 1, 1).From(0).SetRelative();  // relative moves the end: 0 -> 1.7
  EXPECT_FLOAT_EQ(volume, 0);
  Run(1);
  EXPECT_FLOAT_EQ(volume, 1.7f);
}

TEST_F(TweenTest, ZeroLengthTweenSetsAtOnceAndCompletesAtTheNextUpdate) {
  int done = 0;
  // The value is set while the tween is being built, but completion waits for an update. Otherwise
  // the tween would be over before the chained OnComplete could attach its step.
  Tween t = tween::Alpha(image, 0.25f, 0).OnComplete([&] { ++done; });
  EXPECT_FLOAT_EQ(image->color.a, 0.25f);
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(done, 0);
  // An update of no time at all is enough to complete it.
  TweenEngine::Update(0);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(t.IsActive());
  // Its completion does not set the value a second time over a later direct setting.
  tween::Scale(rect, 0, 0);
  rect->localScale = {1, 1, 1};
  TweenEngine::Update(kFrame);
  EXPECT_EQ(rect->localScale, (Vec3{1, 1, 1}));
}

TEST_F(TweenTest, DelayedOrSequencedZeroLengthTweenWaitsForItsMoment) {
  rect->localScale = {1, 1, 1};
  // Building a zero-length tween sets its value immediately, before SetDelay is called, so the
  // delay has to restore the old scale and hold the new one back.
  tween::Scale(rect, 0, 0).SetDelay(0.5f);
  EXPECT_EQ(rect->localScale, (Vec3{1, 1, 1}));  // the early set is undone by the delay
  image->color.a = 1;
  Sequence s = tween::NewSequence();
  // The same holds for a sequence: appending takes back the alpha that building had already set,
  // and the child applies it when its moment at 0.25 s comes.
  s.AppendInterval(0.25f).Append(tween::Alpha(image, 0, 0));
  EXPECT_FLOAT_EQ(image->color.a, 1);
  Run(0.25f);
  EXPECT_FLOAT_EQ(image->color.a, 0);
  EXPECT_EQ(rect->localScale, (Vec3{1, 1, 1}));
  Run(0.25f);
  EXPECT_EQ(rect->localScale, (Vec3{0, 0, 0}));
}

TEST_F(TweenTest, EmptySequenceCompletesAtTheNextUpdate) {
  int done = 0;
  Sequence s = tween::NewSequence().OnComplete([&] { ++done; });
  EXPECT_EQ(done, 0);
  // With no children the length is 0, yet completion still waits for an update, which leaves time
  // to attach OnComplete after building.
  TweenEngine::Update(kFrame);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(s.IsActive());
}

// The end-screen stars with no star earned: a sequence of nothing starts the gold flight
// on the next update.
TEST_F(TweenTest, SequenceOfEmptySequencesCompletesAtTheNextUpdate) {
  int done = 0;
  Sequence outer = tween::NewSequence();
  outer.Append(tween::NewSequence()).Append(tween::NewSequence()).OnComplete([&] { ++done; });
  // A single update carries the outer sequence through both empty children and its own completion;
  // nesting does not cost an extra frame per level.
  TweenEngine::Update(kFrame);
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, NegativeDurationsAndIntervalsCountAsZero) {
  // A length of -2 behaves like 0, so the value is set at once.
  tween::Fill(image, 0.3f, -2);
  EXPECT_FLOAT_EQ(image->fillAmount, 0.3f);
  Sequence s = tween::NewSequence();
  // Only the two alphas of 1 s each count. The intervals of -5 and -1 and the delay of -3 add
  // nothing and take nothing away, so the length is 2.
  s.Append(tween::Alpha(image, 0, 1)).AppendInterval(-5).PrependInterval(-1).Append(tween::Alpha(image, 1, 1)).SetDelay(-3);
  EXPECT_FLOAT_EQ(s.Duration(), 2);
  int done = 0;
  s.OnComplete([&] { ++done; });
  Run(2.0f);
  EXPECT_EQ(done, 1);
}

// --- steps that change what is running ------------------------------------------------

TEST_F(TweenTest, StepsMayKillReplacePauseOrStartWhatRuns) {
  // Each row does something drastic from inside a child's completion, while the engine is still
  // advancing the sequence that holds the child. The second child, 0.5 to 1, shows whether the
  // sequence went on: after a kill or a pause the fill stays at 0.5, and after merely starting a
  // tween it reaches 1.
  struct Case {
    const char* name;
    // Called from the first child's completion, with the running sequence.
    std::function<void(Sequence&, TweenTest&)> step;
    float fillAfter;   // after 2 s of frames
    bool oldActive;    // is the first sequence still active then
  };
  const Case cases[] = {
      {"kill", [](Sequence& s, TweenTest&) { s.Kill(); }, 0.5f, false},
      {"replace",
       [](Sequence& s, TweenTest& t) {
         // `s` refers to the test's own `running` variable, so this kills the sequence being
         // advanced and then points the variable at a new one, which takes the fill from 0.5 down
         // to 0.
         s.Kill();
         s = tween::NewSequence();
         s.Append(tween::Fill(t.image, 0, 0.5f).SetEase(Ease::Linear));
       },
       0, false},
      {"pause", [](Sequence& s, TweenTest&) { s.Pause(); }, 0.5f, true},
      {"start a tween", [](Sequence&, TweenTest& t) { tween::Alpha(t.image, 0, 0.5f); }, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pause row leaves a live sequence whose step refers to the previous round's `running`; it
    // must go before the next round begins.
    TweenEngine::KillAll();
    image->fillAmount = 0;
    image->color.a = 1;
    Sequence running = tween::NewSequence();
    // A second handle to the original sequence. The replace row overwrites `running`, and only
    // this copy can still tell whether the old one is active.
    Sequence first = running;
    const Case* cp = &c;
    // `running` is captured by reference so that the step acts on the variable itself, while cp
    // points into the table, which outlives the round.
    running.Append(tween::Fill(image, 0.5f, 0.5f).SetEase(Ease::Linear).OnComplete([&running, cp, this] {
      cp->step(running, *this);
    }));
    running.Append(tween::Fill(image, 1, 0.5f).SetEase(Ease::Linear));
    Run(2.0f);
    EXPECT_NEAR(image->fillAmount, c.fillAfter, 1e-4);
    EXPECT_EQ(first.IsActive(), c.oldActive);
    if (std::string(c.name) == "start a tween") {
      EXPECT_FLOAT_EQ(image->color.a, 0);
    }
  }
}

// The star bar in endless mode pauses itself as each star lights; one big step must not
// carry its left-over time into the next segment.
TEST_F(TweenTest, SequencePausedInAChildsCompletionCarriesNoLeftOverTime) {
  // Three segments of 1 s, of which the first two pause the sequence as they complete. The steps
  // capture `bar` by reference, so it must be declared before the chain that uses it.
  image->fillAmount = 0;
  int stars = 0;
  Sequence bar = tween::NewSequence();
  bar.Append(tween::Fill(image, 0.3f, 1).SetEase(Ease::Linear).OnComplete([&] {
       ++stars;
       bar.Pause();
     }))
      .Append(tween::Fill(image, 0.6f, 1).SetEase(Ease::Linear).OnComplete([&] {
        ++stars;
        bar.Pause();
      }))
      .Append(tween::Fill(image, 1, 1).SetEase(Ease::Linear).OnComplete([&] { ++stars; }));
  TweenEngine::Update(0.75f);
  TweenEngine::Update(0.75f);  // passes the first segment's end by 0.5 s
  EXPECT_EQ(stars, 1);
  EXPECT_FLOAT_EQ(image->fillAmount, 0.3f);
  EXPECT_FALSE(bar.IsPlaying());
  TweenEngine::Update(5);  // paused: nothing moves
  EXPECT_FLOAT_EQ(image->fillAmount, 0.3f);
  bar.Play();
  // Only this 0.25 s counts in the second segment, giving 0.3 + 0.3 * 0.25 = 0.375. Had the 0.5 s
  // left over from the earlier step been kept, the fill would already be at 0.525.
  TweenEngine::Update(0.25f);
  EXPECT_NEAR(image->fillAmount, 0.3f + 0.3f * 0.25f, 1e-5);
  // 10 s would cover the rest of the sequence several times over, but the pause at the second star
  // drops what remains, so the third segment waits for Play.
  TweenEngine::Update(10);
  EXPECT_EQ(stars, 2);
  EXPECT_FLOAT_EQ(image->fillAmount, 0.6f);
  bar.Play();
  TweenEngine::Update(10);
  EXPECT_EQ(stars, 3);
  EXPECT_FLOAT_EQ(image->fillAmount, 1);
  EXPECT_FALSE(bar.IsActive());
}

TEST_F(TweenTest, StepMayCompleteTheSequenceRunningIt) {
  int done = 0;
  Sequence s = tween::NewSequence();
  // The callback sits at time 0 and completes its own sequence during the first update. The fill
  // behind it jumps to its end, the later callback is skipped, and the outer completion must run
  // once, not a second time when the interrupted update resumes.
  s.AppendCallback([&] { s.Complete(); })
      .Append(tween::Fill(image, 0.2f, 1))
      .AppendCallback([&] { ADD_FAILURE() << "inner steps stay silent when completing"; })
      .OnComplete([&] { ++done; });
  TweenEngine::Update(kFrame);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(image->fillAmount, 0.2f);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, AStepCannotReplaceTheStepsOfItsOwnTween) {
  int steps = 0;
  Tween t = tween::Fill(image, 0, 0.5f);
  // The step runs at the end of both loops, the last included, so 2 is expected. Had the empty
  // replacement been accepted, the count would have stayed at 1.
  t.SetLoops(2).OnStepComplete([&] {
    ++steps;
    t.OnStepComplete([] {});  // would destroy the running step: refused
  });
  Run(1);
  EXPECT_EQ(steps, 2);
  EXPECT_TRUE(Log::Contains("tween: a tween's steps cannot change"));
}

TEST_F(TweenTest, PerLoopStepMayKillItsOwnTween) {
  int steps = 0;
  Tween t = tween::Fill(image, 0, 1);
  // Declaring the handle first lets the step capture it. Killing in the second loop must end an
  // otherwise endless tween, although 5 s leave room for five loops.
  t.SetLoops(-1).OnStepComplete([&] {
    if (++steps == 2) t.Kill();
  });
  Run(5);
  EXPECT_EQ(steps, 2);
  EXPECT_FALSE(t.IsActive());
}

// --- handles --------------------------------------------------------------------------

TEST_F(TweenTest, HandlesToFinishedOrFreedTweensAreSafeNoOps) {
  // A default handle refers to no tween. Its setters still return something to chain on, its
  // queries answer false or 0, and even Kill(true) does nothing.
  Tween none;
  none.Pause().Play().SetLoops(3).SetDelay(1);
  none.Kill(true);
  EXPECT_FALSE(none.IsActive());
  EXPECT_FALSE(none.IsPlaying());
  EXPECT_EQ(none.Duration(), 0);

  // Two ways for a handle to go stale: this tween runs out after 0.1 s, and the sequence below is
  // killed by hand.
  Tween finished = tween::Fill(image, 0, 0.1f);
  Sequence killed = tween::NewSequence();
  killed.Append(tween::Alpha(image, 0, 1));
  killed.Kill();
  Run(0.2f);
  EXPECT_FALSE(finished.IsActive());
  // New tweens now reuse the freed slots; the old handles must not reach them.
  image->fillAmount = 1;
  Tween fresh = tween::Fill(image, 0, 1).SetEase(Ease::Linear);
  Sequence freshSeq = tween::NewSequence();
  freshSeq.Append(tween::Alpha(image, 0.5f, 1));
  // The cast gives both list entries one type, since a Tween* and a Sequence* would not deduce to
  // a common list. Pause, Kill(true) and endless loops are tried through each stale handle, and
  // any that reached a reused slot would show in the checks on the new tweens.
  for (Tween* old : {&finished, static_cast<Tween*>(&killed)}) {
    old->Pause();
    old->Kill(true);
    old->SetLoops(-1);
    old->OnComplete([] { ADD_FAILURE(); });
    EXPECT_FALSE(old->IsActive());
    EXPECT_FALSE(old->IsPlaying());
    EXPECT_EQ(old->CompletedLoops(), 0);
  }
  killed.Append(tween::Alpha(image, 1, 1));  // appends to nothing (that tween runs alone)
  EXPECT_TRUE(fresh.IsPlaying());
  EXPECT_TRUE(freshSeq.IsPlaying());
  Run(0.5f);
  // Halfway from 1 to 0. A stale Kill(true) reaching the new tween would have put the fill at 0
  // already.
  EXPECT_NEAR(image->fillAmount, 0.5f, 1e-3);
}

TEST_F(TweenTest, PausePlayAndIsPlaying) {
  image->fillAmount = 0;
  Tween t = tween::Fill(image, 1, 1).SetEase(Ease::Linear);
  Run(0.25f);
  t.Pause();
  EXPECT_TRUE(t.IsActive());
  EXPECT_FALSE(t.IsPlaying());
  // Time spent paused does not count: after a whole second the fill still stands at 0.25, and the
  // next quarter second brings it to 0.5.
  Run(1);
  EXPECT_NEAR(image->fillAmount, 0.25f, 1e-4);
  t.Play();
  EXPECT_TRUE(t.IsPlaying());
  Run(0.25f);
  EXPECT_NEAR(image->fillAmount, 0.5f, 1e-4);
}

// --- kills ----------------------------------------------------------------------------

TEST_F(TweenTest, KillWithoutCompletionLeavesTheValueWhereItStood) {
  rect->localScale = {1, 1, 1};
  int done = 0;
  Sequence score = tween::NewSequence();
  score.Append(tween::Scale(rect, 1.3f, 0.1f).SetEase(Ease::Linear))
      .Append(tween::Scale(rect, 1, 0.15f).SetEase(Ease::Linear))
      .OnComplete([&] { ++done; });
  // Half of the first 0.1 s: the scale is halfway from 1 to 1.3, at 1.15.
  Run(0.05f);
  const Vec3 stood = rect->localScale;
  EXPECT_NEAR(stood.x, 1.15f, 1e-3);
  score.Kill();
  Run(1);
  EXPECT_EQ(rect->localScale, stood);
  EXPECT_EQ(done, 0);
}

TEST_F(TweenTest, KillWithCompletionAppliesTheEndAndRunsTheCompletionOnly) {
  image->fillAmount = 0;
  int done = 0, steps = 0;
  // Each incremental loop starts where the previous one ended, so three loops of 0 to 1 end at 3.
  // Kill(true) goes straight to that end from the middle of the first loop and runs OnComplete
  // once, without the per-loop steps.
  Tween t = tween::Fill(image, 1, 1).SetLoops(3, LoopType::Incremental).OnStepComplete([&] { ++steps; }).OnComplete([&] {
    ++done;
  });
  Run(0.5f);
  t.Kill(true);
  EXPECT_FLOAT_EQ(image->fillAmount, 3);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(steps, 0);
  EXPECT_FALSE(t.IsActive());

  // A sequence completes every child it holds, reached or not.
  rect->anchoredPosition = {0, 0};
  Sequence s = tween::NewSequence();
  s.Append(tween::AnchoredX(rect, 10, 1)).Append(tween::AnchoredY(rect, 20, 1)).OnComplete([&] { ++done; });
  // Completed before any update, so neither child has started; both still put their axis at its
  // end. `done` reads 2 because it already counted the tween above.
  s.Complete();
  EXPECT_EQ(rect->anchoredPosition, (Vec2{10, 20}));
  EXPECT_EQ(done, 2);
}

TEST_F(TweenTest, KillTargetStopsEveryTweenOfItsTargetPlainFloatsIncluded) {
  float volume = 1;
  float other = 0;
  int done = 0;
  const void* source = &done;  // a plain value's owner, as the music player names its source
  // The getter and setter reach the value, and the source pointer is only the name KillTarget
  // looks for; it need not point at the value itself.
  tween::Float(source, [&] { return volume; }, [&](float v) { volume = v; }, 0, 1).OnComplete([&] { ++done; });
  tween::Float(&other, 1, 1);
  Sequence s = tween::NewSequence();
  // The two children have different targets, image and rect, so killing by image must leave the
  // sideways move running until it reaches 50.
  s.Append(tween::Fill(image, 0, 1)).Join(tween::AnchoredX(rect, 50, 1));
  Run(0.5f);
  const float fillStood = image->fillAmount;
  EXPECT_EQ(TweenEngine::KillTarget(source), 1);
  EXPECT_EQ(TweenEngine::KillTarget(image), 1);  // the child only: the sequence plays on
  // Passing true completes instead of merely stopping, so `other` jumps to 1; the two kills above
  // leave their values where they stood.
  EXPECT_EQ(TweenEngine::KillTarget(&other, true), 1);
  EXPECT_FLOAT_EQ(other, 1);
  const float volumeStood = volume;
  Run(1);
  EXPECT_FLOAT_EQ(volume, volumeStood);
  EXPECT_EQ(done, 0);
  EXPECT_FLOAT_EQ(image->fillAmount, fillStood);
  EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 50);
  // A null target matches nothing, so it cannot sweep up tweens by accident.
  EXPECT_EQ(TweenEngine::KillTarget(nullptr), 0);
}

// The end screen's shake: complete what runs on the transform, then shake it.
TEST_F(TweenTest, ShakeEndsWhereItStartedWithinItsStrength) {
  rect->anchoredPosition = {10, 20};
  // The last two arguments are snapping and fading out: here free fractions and a fade, below
  // whole units and no fade.
  tween::ShakePosition(rect, 0.5f, 5, 10, 90, false, true);
  float maxOffset = 0, firstHalf = 0, secondHalf = 0;
  bool moved = false;
  // 30 frames are the full 0.5 s. The largest offset is kept separately for each half because a
  // shake may pass near its centre at any moment, so single frames could not show the fade.
  for (int i = 0; i < 30; ++i) {
    TweenEngine::Update(kFrame);
    const Vec2 d = rect->anchoredPosition - Vec2{10, 20};
    const float off = std::hypot(d.x, d.y);
    maxOffset = std::max(maxOffset, off);
    (i < 15 ? firstHalf : secondHalf) = std::max(i < 15 ? firstHalf : secondHalf, off);
    moved = moved || off > 0.5f;
  }
  EXPECT_TRUE(moved);
  EXPECT_LE(maxOffset, 5.0f + 1e-4f);
  EXPECT_LT(secondHalf, firstHalf);  // fading out
  EXPECT_EQ(rect->anchoredPosition, (Vec2{10, 20}));

  // Completing a running shake puts it back; snapping keeps whole units.
  tween::ShakePosition(rect, 1, 8, 10, 90, true, false);
  // 20 frames are a third of this 1 s shake, so it is still running when KillTarget completes it
  // and must return to the exact start.
  for (int i = 0; i < 20; ++i) {
    TweenEngine::Update(kFrame);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, std::round(rect->anchoredPosition.x));
  }
  EXPECT_EQ(TweenEngine::KillTarget(rect, true), 1);
  EXPECT_EQ(rect->anchoredPosition, (Vec2{10, 20}));
}

// --- the game's uses ------------------------------------------------------------------

// The continue countdown: fill 1 -> 0.8 over 1 s, five incremental loops, a step at the
// end of each, so the bar empties by 0.2 a second and the counter reads 5 ... 0.
TEST_F(TweenTest, ContinueCountdownRunsFiveIncrementalLoops) {
  // The text starts at 5 and the counter at 4 because the first step comes only after one second
  // has passed. The post-decrement then writes 4, 3, 2, 1 and 0.
  image->fillAmount = 1;
  int counter = 4;
  text->text = "5";
  std::vector<float> atSteps;
  int finished = 0;
  Sequence countdown = tween::NewSequence();
  // The loops belong to the sequence, not to the fill, so each pass has to shift its child by the
  // 0.2 of the pass before: 1 to 0.8, then 0.8 to 0.6, and so on down to 0.
  countdown.Append(tween::Fill(image, 0.8f, 1).SetEase(Ease::Linear))
      .SetLoops(5, LoopType::Incremental)
      .OnStepComplete([&] {
        atSteps.push_back(image->fillAmount);
        text->text = std::to_string(counter--);
      })
      .OnComplete([&] { ++finished; });
  // Two whole loops and half of the third: 1 - 2.5 * 0.2 = 0.5, with the text written twice, first
  // 4 and then 3.
  Run(2.5f);
  EXPECT_NEAR(image->fillAmount, 0.5f, 1e-3);
  EXPECT_EQ(text->text, "3");
  // "Continue now" pauses it; a declined advertisement resumes with the time that was left.
  countdown.Pause();
  Run(3);
  countdown.Play();
  // The 3 s spent paused must not count; the remaining 2.5 s finish the five loops exactly.
  Run(2.5f);
  ASSERT_EQ(atSteps.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(atSteps[i], 0.8f - 0.2f * i, 1e-4) << i;
  EXPECT_EQ(text->text, "0");
  EXPECT_EQ(finished, 1);
  EXPECT_NEAR(image->fillAmount, 0, 1e-4);
  EXPECT_FALSE(countdown.IsActive());
}

// The combo text: alpha and scale up together, scale back, and a join that fades out after
// a delay of 0.3 s, so the whole lasts 1.1 s.
TEST_F(TweenTest, ComboSequenceWithADelayedJoinLasts1_1Seconds) {
  text->color.a = 0;
  rect->localScale = {1, 1, 1};
  int done = 0;
  Sequence combo = tween::NewSequence();
  // Appended parts run from 0 to 0.1 s and from 0.1 s to 0.3 s. The last join starts with the part
  // before it, at 0.1 s, and its delay of 0.3 s puts the fade from 0.4 s to 1.1 s, which sets the
  // total length.
  combo.Append(tween::Alpha(text, 1, 0.1f).SetEase(Ease::Linear))
      .Join(tween::Scale(rect, 1.3f, 0.1f).SetEase(Ease::Linear))
      .Append(tween::Scale(rect, 1, 0.2f).SetEase(Ease::Linear))
      .Join(tween::Alpha(text, 0, 0.7f).SetEase(Ease::Linear).SetDelay(0.3f))
      .OnComplete([&] { ++done; });
  EXPECT_NEAR(combo.Duration(), 1.1f, 1e-6);
  Run(0.1f);
  EXPECT_NEAR(text->color.a, 1, 1e-4);
  EXPECT_NEAR(rect->localScale.x, 1.3f, 1e-4);
  Run(0.3f);  // 0.4 s: the scale is back, the fade just starts
  EXPECT_NEAR(rect->localScale.x, 1, 1e-4);
  EXPECT_NEAR(text->color.a, 1, 1e-4);
  Run(0.35f);  // 0.75 s: half faded
  EXPECT_NEAR(text->color.a, 0.5f, 1e-3);
  // At 1.05 s the fade is not over, so the completion must still be waiting.
  Run(0.3f);
  EXPECT_EQ(done, 0);
  Run(0.05f);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(text->color.a, 0);
}

// The gift box pulse: a sequence of one squash, looped back and forth without end.
TEST_F(TweenTest, YoyoSquashGoesThereAndBack) {
  rect->localScale = {1, 1, 1};
  Sequence pulse = tween::NewSequence();
  // A pass lasts 0.5 s; odd passes squash and even ones return.
  pulse.Append(tween::Scale(rect, Vec3{0.95f, 0.8f, 1}, 0.5f).SetEase(Ease::Linear)).SetLoops(-1, LoopType::Yoyo);
  // Times count from the start, not from the previous row. 10.5 s is the end of pass 21, an odd
  // one, so the shape is fully squashed there.
  const struct {
    float at;
    Vec3 scale;
  } rows[] = {{0.25f, {0.975f, 0.9f, 1}}, {0.5f, {0.95f, 0.8f, 1}}, {0.75f, {0.975f, 0.9f, 1}},
              {1.0f, {1, 1, 1}},          {1.25f, {0.975f, 0.9f, 1}}, {10.5f, {0.95f, 0.8f, 1}}};
  float now = 0;
  for (const auto& row : rows) {
    Run(row.at - now);
    now = row.at;
    EXPECT_NEAR(rect->localScale.x, row.scale.x, 1e-3) << row.at;
    EXPECT_NEAR(rect->localScale.y, row.scale.y, 1e-3) << row.at;
  }
  EXPECT_TRUE(pulse.IsPlaying());
  pulse.Kill();
}

TEST_F(TweenTest, PunchReturnsToTheStartValue) {
  rect->localScale = {1, 1, 1};
  Sequence star = tween::NewSequence();
  star.Append(tween::PunchScale(rect, Vec3{0.35f, 0.35f, 0.35f}, 0.5f, 10, 1));
  // The extremes over the 0.5 s show the swing both ways: at most 1 + 0.35 upwards, and below 1
  // because of the elasticity. The value after the last frame must be exactly the start, without
  // drift.
  float high = 1, low = 1;
  for (int i = 0; i < 30; ++i) {
    TweenEngine::Update(kFrame);
    high = std::max(high, rect->localScale.x);
    low = std::min(low, rect->localScale.x);
  }
  EXPECT_GT(high, 1.2f);
  EXPECT_LE(high, 1.35f);
  EXPECT_LT(low, 0.95f);  // elasticity 1 swings back past the start
  EXPECT_EQ(rect->localScale, (Vec3{1, 1, 1}));

  // No elasticity: never past the start. Rotation and position punches come back too.
  rect->localRotationZ = 30;
  rect->anchoredPosition = {5, 5};
  // The lengths of 0.4 s and 0.3 s all end within the 30 frames below, which are 0.5 s. The start
  // values of 30 degrees and (5, 5) are not zero, so a punch that returned to zero instead of its
  // start would be caught.
  tween::PunchScale(rect, Vec3{0.5f, 0.5f, 0}, 0.4f, 10, 0);
  tween::PunchRotation(rect, 20, 0.3f);
  tween::PunchPosition(rect, Vec3{0, 10, 0}, 0.3f);
  for (int i = 0; i < 30; ++i) {
    TweenEngine::Update(kFrame);
    EXPECT_GE(rect->localScale.x, 1 - 1e-5f);
  }
  EXPECT_EQ(rect->localScale, (Vec3{1, 1, 1}));
  EXPECT_FLOAT_EQ(rect->localRotationZ, 30);
  EXPECT_EQ(rect->anchoredPosition, (Vec2{5, 5}));
}

// The rank reveal's light: turns -90 degrees a second without end, after 0.2 s; at the end
// its loops are set to none and it is completed.
TEST_F(TweenTest, EndlessIncrementalRotationSetToNoLoopsThenCompleted) {
  rect->localRotationZ = 0;
  int done = 0;
  // The delay is spent once, before the first loop, and not again in each one.
  Tween light = tween::Rotate(rect, -90, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental).SetDelay(0.2f);
  light.OnComplete([&] { ++done; });
  Run(0.2f);
  EXPECT_NEAR(rect->localRotationZ, 0, 1e-3);
  // Two and a half loops of -90 degrees make -225, with two of them complete.
  Run(2.5f);
  EXPECT_NEAR(rect->localRotationZ, -225, 1e-2);
  EXPECT_EQ(light.CompletedLoops(), 2);
  // Two loops are already done, so a limit of 1 makes the current one the last. That gives
  // Complete an end to go to, the close of the third loop at -270; the final second of updates
  // shows that nothing turns it further.
  light.SetLoops(1);
  light.Complete();
  EXPECT_NEAR(rect->localRotationZ, -270, 1e-3);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(light.IsActive());
  Run(1);
  EXPECT_NEAR(rect->localRotationZ, -270, 1e-3);
}

TEST_F(TweenTest, SettingLoopsOnARunningTweenFinishesTheCurrentLoop) {
  image->fillAmount = 0;
  int done = 0;
  Tween t = tween::Fill(image, 1, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental).OnComplete([&] {
    ++done;
  });
  // Two loops are done and the third is half over, so the fill is at 2.5. A limit below the count
  // already done neither cuts the loop short nor rewinds it: 2.75 comes a quarter second later and
  // 3 at its end.
  Run(2.5f);
  t.SetLoops(1);
  Run(0.25f);
  EXPECT_NEAR(image->fillAmount, 2.75f, 1e-3);
  EXPECT_EQ(done, 0);
  Run(0.5f);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(image->fillAmount, 3);
  // And more loops may be given to a running tween.
  image->fillAmount = 0;
  Tween u = tween::Fill(image, 1, 1).SetEase(Ease::Linear);
  Run(0.5f);
  // Given in the middle of the first loop. One more second reaches 1.5 s, half of the second pass,
  // and Restart begins that pass at 0 again, hence 0.5.
  u.SetLoops(2, LoopType::Restart);
  Run(1.0f);
  EXPECT_NEAR(image->fillAmount, 0.5f, 1e-3);
  EXPECT_TRUE(u.IsActive());
}

TEST_F(TweenTest, RotationTakesTheShortestWay) {
  // From 350 to 10 is -340 one way and +20 the other. The shorter one wins and the angle is not
  // wrapped afterwards, so the tween passes 360 and ends at 370.
  rect->localRotationZ = 350;
  tween::Rotate(rect, 10, 1).SetEase(Ease::Linear);
  Run(0.5f);
  EXPECT_NEAR(rect->localRotationZ, 360, 1e-2);
  Run(0.5f);
  EXPECT_NEAR(rect->localRotationZ, 370, 1e-2);  // the same angle as 10, reached the short way
}

// The menu music cycle: a fade in from 0 (applied at once), 10 s held, a fade out whose
// completion rewinds the clip; restarting without end, 16 s a pass.
TEST_F(TweenTest, MenuMusicCycleRestartsEvery16Seconds) {
  float volume = 1;
  int rewinds = 0;
  Sequence cycle = tween::NewSequence();
  // From() makes the present volume of 1 the end of the fade in and applies the 0 at once. One
  // pass is 3 s in, 10 s held and 3 s out.
  cycle.Append(tween::Float(&volume, 0, 3).From())
      .AppendInterval(10)
      .Append(tween::Float(&volume, 0, 3).OnComplete([&] { ++rewinds; }))
      .SetLoops(-1, LoopType::Restart);
  EXPECT_FLOAT_EQ(volume, 0);
  // 8 s is in the middle of the hold, so the volume is exactly at the end of its fade in.
  Run(8);
  EXPECT_FLOAT_EQ(volume, 1);
  // 16.1 s in all, 0.1 s into the second pass. With the default OutQuad the volume is 1 - (1 -
  // 0.1/3)^2, about 0.07, which shows that the fade in started over from 0.
  Run(8.1f);
  EXPECT_EQ(rewinds, 1);
  EXPECT_LT(volume, 0.2f);  // fading in again
  Run(16);
  EXPECT_EQ(rewinds, 2);
  EXPECT_EQ(TweenEngine::KillTarget(&volume), 2);  // the children; the cycle itself runs on
  cycle.Kill();
}

// One end-screen star: nested sequences appended one after another, with a step joined
// inside each.
TEST_F(TweenTest, NestedSequencesRunTheirStepsInOrder) {
  std::vector<int> shakes;
  float t = 0;
  Sequence stars = tween::NewSequence();
  // One star takes 0.2 + 0.1 + 0.1 = 0.4 s, so three in a row take 1.2 s. The joined alphas
  // complete at 0.2, 0.6 and 1.0 s, recorded in tenths as 2, 6 and 10.
  for (int k = 0; k < 3; ++k) {
    GameObject* star = root.AddChild("Star" + std::to_string(k));
    Image* white = star->AddComponent<Image>();
    Sequence one = tween::NewSequence();
    one.Append(tween::Scale(&star->rect(), 1, 0.2f).SetEase(Ease::Linear))
        .Join(tween::Alpha(white, 1, 0.2f).SetEase(Ease::Linear).OnComplete([&shakes, &t] {
          shakes.push_back(static_cast<int>(std::lround(t * 10)));
        }))
        .Append(tween::Alpha(white, 0, 0.1f))
        .Append(tween::PunchScale(&star->rect(), Vec3{0.25f, 0.25f, 0.25f}, 0.1f));
    stars.Append(one);
  }
  bool gold = false;
  stars.OnComplete([&] { gold = true; });
  EXPECT_NEAR(stars.Duration(), 1.2f, 1e-6);
  // The limit of 80 frames, about 1.33 s, ends the loop even if the completion does not come. `t`
  // is set before the update so that steps running inside it see the time at the frame's end.
  for (int i = 0; i < 80 && !gold; ++i) {
    t = (i + 1) * kFrame;
    TweenEngine::Update(kFrame);
  }
  EXPECT_EQ(shakes, (std::vector<int>{2, 6, 10}));
  EXPECT_TRUE(gold);
  EXPECT_NEAR(t, 1.2f, 1.5f * kFrame);
}

TEST_F(TweenTest, SequencePlacesItsChildrenAndSteps) {
  std::vector<std::string> order;
  // Builds a step that writes down its name. The returned lambda refers to `order`, which lives
  // for the whole test, and copies the pointer to a string literal, so it stays valid after `note`
  // returns.
  auto note = [&order](const char* what) { return [&order, what] { order.push_back(what); }; };
  Sequence s = tween::NewSequence();
  // Before the prepend, the insert at 1.5 s moves the end to 2 s, so the appended callback lands
  // there, the interval reaches 2.5 s and the last append ends at 3 s. Prepending 1 s shifts
  // everything and makes the length 4.
  s.Append(tween::Fill(image, 0, 1).OnComplete(note("append 0-1")))
      .Join(tween::Alpha(image, 0, 0.5f).OnComplete(note("join 0-0.5")))
      .Insert(1.5f, tween::AnchoredX(rect, 1, 0.5f).OnComplete(note("insert 1.5-2")))
      .AppendCallback(note("callback 2"))
      .InsertCallback(0.75f, note("callback 0.75"))
      .AppendInterval(0.5f)
      .Append(tween::AnchoredY(rect, 1, 0.5f).OnComplete(note("append 2.5-3")))
      .PrependInterval(1);
  EXPECT_FLOAT_EQ(s.Duration(), 4);
  // With the shift, the join ends at 1.5 s, the inserted callback comes at 1.75 s and the first
  // append ends at 2 s, so exactly two names are expected at 1.9 s.
  Run(1.9f);  // everything sits 1 s later behind the prepended interval
  EXPECT_EQ(order, (std::vector<std::string>{"join 0-0.5", "callback 0.75"}));
  // Ends at 4.1 s, past the whole sequence. The insert's end and the appended callback both fall
  // at 3 s and must run in the order they were added.
  Run(2.2f);
  EXPECT_EQ(order, (std::vector<std::string>{"join 0-0.5", "callback 0.75", "append 0-1", "insert 1.5-2", "callback 2",
                                             "append 2.5-3"}));
}

TEST_F(TweenTest, MisuseOfSequencesIsIgnoredWithALogLine) {
  // Misuse has to leave the engine able to run, so each mistake is followed by an update sooner or
  // later. A tween has one parent at most, and a sequence may not hold itself, directly or through
  // another.
  Sequence a = tween::NewSequence();
  Sequence b = tween::NewSequence();
  Tween t = tween::Fill(image, 0, 1);
  a.Append(t);
  b.Append(t);  // already in a
  EXPECT_TRUE(Log::Contains("tween:"));
  a.Append(a);  // itself
  b.Append(a);
  a.Append(b);  // would be a loop of sequences
  // Starts the sequences, which makes the next Append to `a` too late.
  Run(0.1f);
  // The earlier mistakes already logged "tween:" lines; without this the next check would pass on
  // those.
  Log::Clear();
  a.Append(tween::Fill(image, 1, 1));  // a plays already
  EXPECT_TRUE(Log::Contains("tween:"));
  // Building on a null target must still return a handle that accepts chained calls and must not
  // upset the following update.
  tween::Alpha(static_cast<Image*>(nullptr), 1, 1).SetEase(Ease::Linear);
  TweenEngine::Update(kFrame);
}

// --- eases, values and text -----------------------------------------------------------

TEST_F(TweenTest, EasesAtAQuarter) {
  // Expected values at p = 0.25: InQuad p * p = 0.0625, OutQuad 1 - 0.75 * 0.75 = 0.4375,
  // InOutQuad 2 * p * p = 0.125 and the cube 0.015625. The first row sets no ease and so checks
  // the default given in SetUp.
  const struct {
    const char* name;
    std::function<void(Tween&)> set;
    float value;
  } rows[] = {
      {"default OutQuad", [](Tween&) {}, 0.4375f},
      {"Linear", [](Tween& t) { t.SetEase(Ease::Linear); }, 0.25f},
      {"InQuad", [](Tween& t) { t.SetEase(Ease::InQuad); }, 0.0625f},
      {"OutQuad", [](Tween& t) { t.SetEase(Ease::OutQuad); }, 0.4375f},
      {"InOutQuad", [](Tween& t) { t.SetEase(Ease::InOutQuad); }, 0.125f},
      {"custom cube", [](Tween& t) { t.SetEase(EaseCurve([](float p) { return p * p * p; })); }, 0.015625f},
  };
  for (const auto& row : rows) {
    float v = 0;
    Tween t = tween::Float(&v, 1, 1);
    row.set(t);
    TweenEngine::Update(0.25f);
    EXPECT_NEAR(v, row.value, 1e-5) << row.name;
    // The tween holds a pointer to this round's `v`, so it must go before `v` does.
    t.Kill();
  }
  TweenEngine::SetDefaultEase(Ease::Linear);
  EXPECT_EQ(TweenEngine::DefaultEase(), Ease::Linear);
  float v = 0;
  tween::Float(&v, 1, 1);
  TweenEngine::Update(0.25f);
  EXPECT_NEAR(v, 0.25f, 1e-5);
}

TEST_F(TweenTest, LoopKindsAfterOneAndAQuarterLoops) {
  const struct {
    LoopType type;
    float value;
  } rows[] = {{LoopType::Restart, 0.25f}, {LoopType::Yoyo, 0.75f}, {LoopType::Incremental, 1.25f}};
  for (const auto& row : rows) {
    float v = 0;
    Tween t = tween::Float(&v, 1, 1).SetEase(Ease::Linear).SetLoops(3, row.type);
    // 0.5 s and then 0.75 s make 1.25 loops, the second step crossing the loop's end. The 0.25 s
    // left over is carried on: Restart gives 0.25, Yoyo 1 - 0.25 = 0.75 and Incremental 1 + 0.25.
    TweenEngine::Update(0.5f);
    TweenEngine::Update(0.75f);
    EXPECT_NEAR(v, row.value, 1e-5) << static_cast<int>(row.type);
    EXPECT_EQ(t.CompletedLoops(), 1);
    t.Kill();
  }
}

TEST_F(TweenTest, EveryPropertyMovesHalfwayThenToItsEnd) {
  GameObject* inner = thing->AddChild("Inner");
  // Moves the parent 100 to the right so that local and world positions differ. A world move to x
  // = 110 is then a local move from 0 to 10, and mixing up the two spaces would fail.
  thing->rect().anchoredPosition = {100, 0};
  RectTransform* in = &inner->rect();
  Vec2 v2{0, 0};
  Vec3 v3{0, 0, 0};
  Color col = Color::Black();
  // Each row resets its property and then builds its tween, in one step, because several rows
  // share the same field. The relative row starts from 3, so its end is 3 + 10 = 13 and its middle
  // 8.
  const struct {
    const char* name;
    std::function<void()> build;  // 0 -> 10 (or black -> white) over 1 s, linear
    std::function<float()> read;
    float half, end;
  } rows[] = {
      {"vector2", [&] { tween::Vector2(&v2, {10, 10}, 1); }, [&] { return v2.y; }, 5, 10},
      {"vector3", [&] { tween::Vector3(&v3, {0, 0, 10}, 1); }, [&] { return v3.z; }, 5, 10},
      {"colour", [&] { tween::Colour(&col, Color::White(), 1); }, [&] { return col.g; }, 0.5f, 1},
      {"image colour", [&] { image->color = Color::Black(); tween::ColorTo(image, Color::White(), 1); },
       [&] { return image->color.b; }, 0.5f, 1},
      {"text colour", [&] { text->color = Color::Black(); tween::ColorTo(text, Color::White(), 1); },
       [&] { return text->color.r; }, 0.5f, 1},
      {"image alpha", [&] { image->color.a = 0; tween::Alpha(image, 1, 1); }, [&] { return image->color.a; }, 0.5f, 1},
      {"text alpha", [&] { text->color.a = 0; tween::Alpha(text, 1, 1); }, [&] { return text->color.a; }, 0.5f, 1},
      {"group alpha", [&] { group->alpha = 0; tween::Alpha(group, 1, 1); }, [&] { return group->alpha; }, 0.5f, 1},
      {"fill", [&] { image->fillAmount = 0; tween::Fill(image, 1, 1); }, [&] { return image->fillAmount; }, 0.5f, 1},
      {"size", [&] { in->sizeDelta = {0, 0}; tween::Size(in, {10, 10}, 1); }, [&] { return in->Size().x; }, 5, 10},
      {"anchored", [&] { in->anchoredPosition = {0, 0}; tween::Anchored(in, {0, 10}, 1); },
       [&] { return in->anchoredPosition.y; }, 5, 10},
      {"anchored x", [&] { in->anchoredPosition = {0, 0}; tween::AnchoredX(in, 10, 1); },
       [&] { return in->anchoredPosition.x; }, 5, 10},
      {"anchored y", [&] { in->anchoredPosition = {0, 0}; tween::AnchoredY(in, 10, 1); },
       [&] { return in->anchoredPosition.y; }, 5, 10},
      {"local move", [&] { in->SetLocalPosition(Vec3{0, 0, 0}); tween::LocalMove(in, {10, 0, 0}, 1); },
       [&] { return in->LocalPosition().x; }, 5, 10},
      {"local x", [&] { in->SetLocalPosition(Vec3{0, 0, 0}); tween::LocalMoveX(in, 10, 1); },
       [&] { return in->LocalPosition().x; }, 5, 10},
      {"local y", [&] { in->SetLocalPosition(Vec3{0, 0, 0}); tween::LocalMoveY(in, 10, 1); },
       [&] { return in->LocalPosition().y; }, 5, 10},
      {"world move", [&] { in->SetLocalPosition(Vec3{0, 0, 0}); tween::Move(in, {110, 0, 0}, 1); },
       [&] { return in->WorldPosition().x; }, 105, 110},
      {"world x", [&] { in->SetLocalPosition(Vec3{0, 0, 0}); tween::MoveX(in, 110, 1); },
       [&] { return in->LocalPosition().x; }, 5, 10},
      {"world y", [&] { in->SetLocalPosition(Vec3{0, 0, 0}); tween::MoveY(in, 10, 1); },
       [&] { return in->WorldPosition().y; }, 5, 10},
      {"scale", [&] { in->localScale = {0, 0, 0}; tween::Scale(in, 10, 1); }, [&] { return in->localScale.z; }, 5, 10},
      {"rotate", [&] { in->localRotationZ = 0; tween::Rotate(in, 10, 1); }, [&] { return in->localRotationZ; }, 5, 10},
      {"relative", [&] { in->anchoredPosition = {3, 0}; tween::AnchoredX(in, 10, 1).SetRelative(); },
       [&] { return in->anchoredPosition.x; }, 8, 13},
  };
  // The rows set no ease of their own. Their builders run only in the loop below, after this
  // change, so they all get Linear and the halfway values hold.
  TweenEngine::SetDefaultEase(Ease::Linear);
  for (const auto& row : rows) {
    row.build();
    Run(0.5f);
    EXPECT_NEAR(row.read(), row.half, 1e-3) << row.name;
    Run(0.5f);
    EXPECT_NEAR(row.read(), row.end, 1e-4) << row.name;
    // A tween left running here would go on writing to fields that later rows use.
    EXPECT_EQ(TweenEngine::ActiveCount(), 0) << row.name;
  }
}

TEST_F(TweenTest, TextRevealsFromLeftToRightOverRandomDigits) {
  tween::TextReveal(text, "GOLD 250", 1).SetEase(Ease::Linear);
  // Checks one moment of the reveal: the first `shown` characters and the space are final, and the
  // others are some digit. The digits are random, so their kind is tested and not their value.
  auto hiddenAreDigits = [&](size_t shown) {
    const std::string& s = text->text;
    if (s.size() != 8) return false;
    for (size_t i = 0; i < s.size(); ++i) {
      if (i < shown || s[i] == ' ') {
        if (s[i] != "GOLD 250"[i]) return false;
      } else if (s[i] < '0' || s[i] > '9') {
        return false;
      }
    }
    return true;
  };
  // A hundredth of the time uncovers 0.08 of the 8 characters, so none is shown, but the text
  // already has its full length.
  TweenEngine::Update(0.01f);
  EXPECT_TRUE(hiddenAreDigits(0)) << text->text;
  // Half of the time shows half of the 8 characters, "GOLD".
  TweenEngine::Update(0.49f);
  EXPECT_TRUE(hiddenAreDigits(4)) << text->text;
  EXPECT_EQ(text->text.substr(0, 4), "GOLD");
  TweenEngine::Update(0.5f);
  EXPECT_EQ(text->text, "GOLD 250");

  // Markup stays whole and is never scrambled.
  tween::TextReveal(text, "<b>AB</b>", 1, true).SetEase(Ease::Linear);
  // Only the letters A and B count towards the reveal, so half the time uncovers A. B is still
  // covered at index 4, between tags that are whole from the beginning.
  TweenEngine::Update(0.5f);
  ASSERT_EQ(text->text.size(), 9u);
  EXPECT_EQ(text->text.substr(0, 4), "<b>A");
  EXPECT_EQ(text->text.substr(5), "</b>");
  TweenEngine::Update(0.5f);
  EXPECT_EQ(text->text, "<b>AB</b>");
}

// --- the object tree and the frame loop ----------------------------------------------

TEST_F(TweenTest, TweensOfFreedObjectsAndComponentsAreKilledWithoutCompletion) {
  GameObject* doomed = root.AddChild("Doomed");
  Image* img = doomed->AddComponent<Image>();
  Text* txt = doomed->AddComponent<Text>();
  int done = 0;
  // A completion on any of the doomed object's tweens would raise `done` above the 1 that the
  // sequence alone may add.
  tween::Alpha(img, 0, 1).OnComplete([&] { ++done; });
  tween::TextReveal(txt, "123", 1).OnComplete([&] { ++done; });
  tween::ShakePosition(&doomed->rect(), 1, 5);
  Sequence s = tween::NewSequence();
  // The first child dies with its object halfway through, while the second belongs to an object
  // that stays. The sequence must get past the lost child and still finish its 1 s within the 1.25
  // s run here.
  s.Append(tween::Scale(&doomed->rect(), 2, 0.5f)).Append(tween::Fill(image, 0, 0.5f)).OnComplete([&] { ++done; });
  Run(0.25f);
  GameObject::Destroy(doomed);
  EXPECT_EQ(TweenEngine::ActiveCount(), 2);  // the sequence and its fill live on
  Run(1);
  EXPECT_EQ(done, 1);  // the sequence's own completion only
  EXPECT_FLOAT_EQ(image->fillAmount, 0);
}

TEST_F(TweenTest, FrameLoopAdvancesTweensByTheFramesDelta) {
  image->fillAmount = 0;
  tween::Fill(image, 1, 1).SetEase(Ease::Linear);
  // Takes the usual path through a whole frame on a real tree instead of calling the engine
  // directly; a step of 0.25 s must reach the tween as just that.
  FrameLoop::RunFrame(&root, 0.25);
  EXPECT_NEAR(image->fillAmount, 0.25f, 1e-5);
  FrameLoop::RunFrame(&root, 0.5);
  EXPECT_NEAR(image->fillAmount, 0.75f, 1e-5);
}

TEST_F(TweenTest, UpdateFromAStepIsIgnored) {
  // This step runs while the engine is in the middle of an update, and a second one inside it
  // would advance the same tweens again. The call is refused with a log line and the outer update
  // goes on.
  tween::Fill(image, 0, 0.1f).OnComplete([] { TweenEngine::Update(1); });
  Run(0.2f);
  EXPECT_TRUE(Log::Contains("tween: Update called from a tween step"));
}

TEST_F(TweenTest, TweensBuiltInAStepStartOnTheNextUpdate) {
  image->fillAmount = 0;
  // Captures only the fixture, since the tween built inside has to outlive the step that makes it.
  tween::Alpha(image, 0, 0.5f).SetEase(Ease::Linear).OnComplete([this] {
    tween::Fill(image, 1, 1).SetEase(Ease::Linear);
  });
  // Completes the alpha exactly, and the new fill takes no time from this update. The next 0.5 s
  // is its first and brings it to the middle of its 1 s.
  TweenEngine::Update(0.5f);
  EXPECT_FLOAT_EQ(image->fillAmount, 0);
  TweenEngine::Update(0.5f);
  EXPECT_NEAR(image->fillAmount, 0.5f, 1e-5);
}

}  // namespace
}  // namespace tiles
