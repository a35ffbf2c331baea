#include "ProgressManagerUtils.h"

#include <algorithm>

#include "SpeicherManagerUtils.h"

namespace {

template <typename F, typename... A>
void Call(const F& Hook, A&&... Args) {
  if (Hook) Hook(std::forward<A>(Args)...);
}

}  // namespace

TProgressManager* ProgressManager = nullptr;

TProgressManager::TProgressManager() {
  SpeicherManager->IncGlobalAllocCounter(this);
}

TProgressManager::~TProgressManager() {
  SpeicherManager->DecGlobalAllocCounter(this);
}

void TProgressManager::Initialisize(TProgressBar* aProgressBar1, int aStatusBarPanelIndex1,
                                    TProgressBar* aProgressBar2, int aStatusBarPanelIndex2) {
  FProgressBar1 = aProgressBar1;
  FStatusBarPanelIndex1 = aStatusBarPanelIndex1;
  FProgressBar2 = aProgressBar2;
  FStatusBarPanelIndex2 = aStatusBarPanelIndex2;
}

void TProgressManager::SetControls(TStatusBar* aStatusBar) {
  if (!aStatusBar) return;
  FStatusBar = aStatusBar;
  auto Place = [aStatusBar](TProgressBar* Bar, int Index) {
    if (!Bar) return;
    try {
      int Left = 0;
      for (int i = 0; i < Index; ++i) Left += aStatusBar->PanelWidth ? aStatusBar->PanelWidth(i) : 0;
      const int Width = aStatusBar->PanelWidth ? aStatusBar->PanelWidth(Index) : 0;
      const int Height = aStatusBar->Height ? aStatusBar->Height() : 0;
      Call(aStatusBar->Adopt, Bar);
      Bar->InStatusBar = true;
      Call(Bar->SetVisible, false);
      Call(Bar->SetBounds, Left + 3, 3, Width - 7, Height - 4);
    } catch (...) {
    }
  };
  Place(FProgressBar1, FStatusBarPanelIndex1);
  Place(FProgressBar2, FStatusBarPanelIndex2);
}

void TProgressManager::DoRun(TProgressBar* Bar, int PanelIndex, int Min, int Max, const QString& Hint) {
  if (!Bar) return;
  try {
    if (Bar->InStatusBar && FStatusBar && FStatusBar->PanelWidth)
      Call(Bar->SetWidth, FStatusBar->PanelWidth(PanelIndex) - 7);
    Call(Bar->SetVisible, true);
    Call(Bar->SetMin, 0);
    Call(Bar->SetMax, std::max(Max, Min));
    Call(Bar->SetMin, Min);
    Call(Bar->SetPosition, Min);
    Call(Bar->SetHint, Hint);
  } catch (...) {
  }
}

void TProgressManager::DoChange(TProgressBar* Bar, int Min, int Max, int Position, const QString& Hint) {
  if (!Bar) return;
  try {
    Call(Bar->SetVisible, true);
    const int Top = std::max(Max, Min);
    try {
      Call(Bar->SetMin, Min);
      Call(Bar->SetMax, Top);
    } catch (...) {
      // The bar refused a minimum above its old maximum: widen first.
      Call(Bar->SetMax, Top);
      Call(Bar->SetMin, Min);
    }
    Call(Bar->SetPosition, Position);
    Call(Bar->SetHint, Hint);
  } catch (...) {
  }
}

void TProgressManager::DoStop(TProgressBar* Bar) {
  if (!Bar) return;
  try {
    Call(Bar->SetVisible, false);
    const int Min = Bar->Min ? Bar->Min() : 0;
    Call(Bar->SetMax, Min);
    Call(Bar->SetPosition, Min);
  } catch (...) {
  }
}

void TProgressManager::Run(QObject*, int Min, int Max, const QString& Hint) {
  DoRun(FProgressBar1, FStatusBarPanelIndex1, Min, Max, Hint);
}
void TProgressManager::Change(QObject*, int Min, int Max, int Position, const QString& Hint) {
  DoChange(FProgressBar1, Min, Max, Position, Hint);
}
void TProgressManager::Stop(QObject*) {
  DoStop(FProgressBar1);
}
void TProgressManager::Run2(QObject*, int Min, int Max, const QString& Hint) {
  DoRun(FProgressBar2, FStatusBarPanelIndex2, Min, Max, Hint);
}
void TProgressManager::Change2(QObject*, int Min, int Max, int Position, const QString& Hint) {
  DoChange(FProgressBar2, Min, Max, Position, Hint);
}
void TProgressManager::Stop2(QObject*) {
  DoStop(FProgressBar2);
}
void TProgressManager::RunFrm(QObject*, int Min, int Max, const QString& Hint) {
  DoRun(FFrmProgressBar, -1, Min, Max, Hint);
}
void TProgressManager::ChangeFrm(QObject*, int Min, int Max, int Position, const QString& Hint) {
  DoChange(FFrmProgressBar, Min, Max, Position, Hint);
}
void TProgressManager::FrmStop(QObject*) {
  DoStop(FFrmProgressBar);
}
