#pragma once
// What the back key asks of the panels that have more to close than themselves. Such a panel
// derives from the fitting class here beside UIBase; a panel without it is closed as a whole
// (the wheel), has no sub-page open (settings) or no hand showing (main).

namespace engine {
class GameObject;
}

namespace game {

/// A panel whose own close does more than the manager's hide: the lucky wheel first closes its
/// map-unlock sub-view when that is open. The back key calls it while the wheel is not spinning.
class OwnClosePanel {
public:
    virtual void HidePanel() = 0;

protected:
    ~OwnClosePanel() = default;
};

/// A panel with a sub-page that stands in for its root while open: the settings panel's more-games
/// page. The back key closes the sub-page and shows the root again instead of closing the panel.
class SubPagePanel {
public:
    /// The sub-page's object (null when the panel has none).
    virtual engine::GameObject* SubPage() const = 0;

protected:
    ~SubPagePanel() = default;
};

/// A panel with a guide hand over it: the main panel's tap-to-start hand. The back key closes the
/// hand instead of opening the exit dialog.
class GuideHandPanel {
public:
    /// The hand is on screen.
    virtual bool IsHandShowing() const = 0;
    /// Closes the hand and brings the menu back.
    virtual void CloseHandNode() = 0;

protected:
    ~GuideHandPanel() = default;
};

}  // namespace game
