#pragma once
// The scroll box, the splitter and the FMX timer.
#include <QScrollArea>
#include <QTimer>

#include "FmxControl.h"

class FmxScrollBox;

// The scroll box's content: its size follows its children (at least the viewport's).
class FmxScrollContent final : public FmxShape {
  Q_OBJECT
 public:
  explicit FmxScrollContent(FmxScrollBox* Box);
  void ChildChanged(FmxControl* Child) override;

 private:
  FmxScrollBox* m_box;
};

// Scroll bars as needed; touch screens scroll by swiping (QScroller with the touch gesture
// only: a mouse drag stays with the control under the pointer), the wheel scrolls.
class FmxScrollBox final : public FmxWidget<QScrollArea> {
  Q_OBJECT
 public:
  explicit FmxScrollBox(QWidget* Parent = nullptr);
  ~FmxScrollBox() override;

  // The parent of the box's children.
  FmxScrollContent* Content() const { return m_content; }
  QPointF ViewportPosition() const;
  void SetViewportPosition(const QPointF& Value);
  // Holds the content size and painting until the matching EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return m_updating > 0; }
  // Fits the content to its children and the viewport.
  void UpdateContentSize();

 protected:
  bool viewportEvent(QEvent* Event) override;

 private:
  FmxScrollContent* m_content;
  int m_updating = 0;
  bool m_sizing = false;
};

// Dragging it resizes the control aligned to the same side just before it.
class FmxSplitter final : public FmxShape {
  Q_OBJECT
 public:
  explicit FmxSplitter(QWidget* Parent = nullptr);
  ~FmxSplitter() override { FireFree(); }

  float MinSize = 20;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  FmxControl* Target() const;
  bool Vertical() const;

  FmxControl* m_target = nullptr;
  QPointF m_startPos;
  float m_startSize = 0;
};

class FmxTimer final : public QTimer {
  Q_OBJECT
 public:
  explicit FmxTimer(QObject* Owner = nullptr);

  int Interval() const { return interval(); }
  void SetInterval(int Milliseconds);
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool Value);

  std::function<void(QObject* Sender)> OnTimer;

 private:
  void Restart();

  bool m_enabled = true;
};
