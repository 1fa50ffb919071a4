/*
 * Implements the scene tree: ownership and order of children, activation with its component hooks,
 * cached world transforms, and copying of whole subtrees. A node owns its children and components,
 * while parent_ is a plain back pointer that must agree with the parent's child list. Linking and
 * unlinking leave the scene pointer and the activation flags alone, so the callers here set the
 * scene, then refresh activation, then run hooks. Moving a node or changing its transform marks
 * the cached world values below it as outdated, and they are rebuilt on the next read.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/math/math.h"
#include "engine/scene/component.h"
#include "engine/scene/fields.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene.h"
#include "engine/scene/engine.h"

namespace engine {

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
    // Children first, then components, so a component never outlives the node it points to.
    children_.clear();
    components_.clear();
}

// With a parent the node becomes its last child; without one it goes to the open scene, which
// throws if no engine runs. Activation is refreshed quietly because a new node has no components
// to tell.
Node* Node::Create(std::string name, Node* parent) {
    if (parent) {
        auto owned = std::unique_ptr<Node>(new Node(std::move(name)));
        Node* raw = owned.get();
        raw->SetSceneRecursive(parent->scene_);
        parent->AdoptChild(std::move(owned), -1);
        raw->RefreshActivation(false);
        return raw;
    }
    return Engine::Instance().scene().Adopt(std::unique_ptr<Node>(new Node(std::move(name))));
}

std::unique_ptr<Node> Node::CreateDetached(std::string name) {
    return std::unique_ptr<Node>(new Node(std::move(name)));
}

// Climbs with parent(), which hides the scene's own root, so a node in a scene gets its top-level
// ancestor.
Node* Node::root() {
    Node* n = this;
    while (n->parent()) n = n->parent();
    return n;
}

// Unlinks the node and hands its ownership to the caller; dropping the result destroys the
// subtree. Returns null for a node without a parent. The scene pointer and activation flags keep
// their old values until the caller updates them.
std::unique_ptr<Node> Node::DetachFromParent() {
    if (!parent_) return nullptr;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
    // No check for a missing entry: this relies on parent_ being set exactly when the parent's
    // list holds the node.
    std::unique_ptr<Node> owned = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    TransformChanged();
    return owned;
}

// Only links the child; scene and activation are left to the caller. With three children, index 1
// inserts before the second, while -1 or 3 appends.
void Node::AdoptChild(std::unique_ptr<Node> child, int index) {
    child->parent_ = this;
    child->TransformChanged();
    if (index < 0 || index >= static_cast<int>(children_.size()))
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin() + index, std::move(child));
}

void Node::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->SetSceneRecursive(scene);
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
    if (parent == this || (parent && parent->IsChildOf(this)))
        throw std::logic_error("SetParent: '" + name_ + "' cannot be placed under itself or its descendant");
    // A null parent means top level, which is stored as a child of the scene's hidden root.
    Node* target = parent ? parent : (scene_ ? scene_->root_.get() : Engine::Instance().scene().root_.get());
    if (target == parent_) return;
    // DetachFromParent would return null here, as the unique_ptr to this node is held elsewhere.
    // All these checks come before the first change, so a refused move leaves the tree as it was.
    if (!parent_) throw std::logic_error("SetParent: template root '" + name_ + "' is owned by its holder");
    if (isLive() && !target->isLive())
        throw std::logic_error("SetParent: live node '" + name_ + "' cannot move under a template");

    // Read before the move, since these values depend on the old parent.
    glm::vec3 worldPos = position();
    glm::quat worldRot = rotation();
    glm::vec3 worldScale = lossyScale();
    bool wasLive = isLive();
    target->AdoptChild(DetachFromParent(), -1);
    SetSceneRecursive(target->scene_);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        glm::vec3 parentScale = this->parent() ? this->parent()->lossyScale() : glm::vec3(1.0f);
        // World scale is a per-axis product down the chain, so it is undone by division: world
        // scale 2 under a parent of scale 4 gives local scale 0.5.
        SetLocalScale(worldScale / parentScale);
    }
    // A tree that has just become live gets its flags set without hooks, then is woken as a whole
    // and only then enabled. An already live one just reports what the new parent changed.
    if (!wasLive && isLive()) {
        RefreshActivation(false);
        WakeTree();
        EnableTree();
    } else {
        RefreshActivation(true);
    }
}

bool Node::isSceneRootFlag() const { return scene_ && scene_->root_.get() == this; }

// Top-level nodes report no parent although parent_ points to the scene's root. The transform code
// uses this method, so that root's own transform does not enter world values; the linking code
// uses parent_ itself.
Node* Node::parent() const {
    if (parent_ && parent_->isSceneRootFlag()) return nullptr;
    return parent_;
}

int Node::siblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == this) return static_cast<int>(i);
    return 0;
}

// The index applies to the list with this node taken out: moving A to 2 in [A, B, C] leaves [B,
// C], then appends, giving [B, C, A]. No hooks run, since the parent stays the same.
void Node::SetSiblingIndex(int index) {
    if (!parent_) return;
    Node* p = parent_;
    auto owned = DetachFromParent();
    p->AdoptChild(std::move(owned), index);
}

// A node counts as its own child here, and a null ancestor gives false.
bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = this; n; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

// Walks down one name per step, starting with the children of this node, and finds inactive nodes
// too. Empty parts are skipped, so "a//b" equals "a/b". Among siblings of the same name the first
// is taken, without trying the others if the rest of the path fails below it.
Node* Node::Find(std::string_view path) const {
    const Node* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (auto& c : at->children_)
            if (c->name_ == part) { next = c.get(); break; }
        if (!next) return nullptr;
        at = next;
    }
    // Still at the start means the path held no names, as with "" or "/".
    return at == this ? nullptr : const_cast<Node*>(at);
}

void Node::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActivation(true);
}

// Recomputes the effective state from the node's own switch and its parent's state, then does the
// same for the children. Hooks run only with notify set, on a live node whose effective state
// changed: switching a node on under an inactive parent runs none.
void Node::RefreshActivation(bool notify) {
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    bool now = activeSelf_ && parentActive;
    bool was = activeInHierarchy_;
    activeInHierarchy_ = now;
    if (notify && isLive() && now != was) {
        if (now) {
            // Hooks may add components or switch the node off again, so both the size and the flag
            // are tested on each step. All components here are woken before the first is enabled.
            for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) components_[i]->Wake();
            for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i)
                if (components_[i]->enabled_) components_[i]->Enable();
        } else {
            for (std::size_t i = 0; i < components_.size() && !activeInHierarchy_; ++i) components_[i]->Disable();
        }
        if (activeInHierarchy_ != now) return;  // a hook flipped us again and already handled the children
    }
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActivation(notify);
}

// Brings a freshly adopted tree to life: wakes every active component first, then enables them,
// so Awake can find the rest of the tree.
void Node::WakeTree() {
    if (!isLive() || !activeInHierarchy_) return;
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->Wake();
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->WakeTree();
}

// Second pass after WakeTree. Components that have not been woken are passed over.
void Node::EnableTree() {
    if (!isLive() || !activeInHierarchy_) return;
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (components_[i]->enabled_ && components_[i]->awoken_) components_[i]->Enable();
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->EnableTree();
}

Component* Node::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // Set before any hook runs, so that Wake can already reach the node.
    raw->node_ = this;
    components_.push_back(std::move(component));
    if (isLive() && activeInHierarchy_) {
        raw->Wake();
        // Waking may have switched the component or the node off, hence the repeated test. On an
        // inactive or template node neither step runs, and the component waits for a later
        // activation.
        if (raw->enabled_ && raw->node_ == this && activeInHierarchy_) raw->Enable();
    }
    return raw;
}

void Node::DestroyComponentNow(Component* component) {
    component->Kill();
    // Looked up after Kill, because hooks may change the list and invalidate an iterator taken
    // earlier.
    auto it = std::find_if(components_.begin(), components_.end(), [&](auto& c) { return c.get() == component; });
    if (it != components_.end()) components_.erase(it);
}

// Transform ------------------------------------------------------------------------------------

glm::vec3 Node::localEulerAngles() const { return math::ToEuler(localRotation_); }
void Node::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(math::Euler(degrees)); }

void Node::TransformChanged() {
    // An outdated node has only outdated descendants, because rebuilding a node first brings its
    // parent up to date. The walk can therefore stop here, and several changes between two reads
    // raise the version once.
    if (worldDirty_) return;
    worldDirty_ = true;
    ++transformVersion_;
    for (auto& c : children_) c->TransformChanged();
}

// Same arithmetic as composing the chain on every read, so cached results match it exactly.
void Node::RebuildWorld() const {
    glm::mat4 local = math::TRS(localPosition_, localRotation_, localScale_);
    if (const Node* p = parent()) {
        const WorldCache& up = p->World();
        world_.matrix = up.matrix * local;
        // The parent's matrix applies its scale and rotation too: local (3, 0, 0) under an
        // unrotated parent at (1, 0, 0) with scale 2 lands at (7, 0, 0).
        world_.position = glm::vec3(up.matrix * glm::vec4(localPosition_, 1.0f));
        world_.rotation = up.rotation * localRotation_;
        world_.scale = up.scale * localScale_;
    } else {
        world_.matrix = local;
        world_.position = localPosition_;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    worldDirty_ = false;
    // The inverse is left until worldToLocalMatrix asks for it, so nodes that are only drawn or
    // read do not pay for it.
    inverseDirty_ = true;
}

glm::mat4 Node::worldToLocalMatrix() const {
    // Must come before the test below: a rebuild inside World() is what marks the inverse as
    // outdated.
    const WorldCache& w = World();
    if (inverseDirty_) {
        world_.inverse = glm::inverse(w.matrix);
        inverseDirty_ = false;
    }
    return world_.inverse;
}

glm::vec3 Node::eulerAngles() const { return math::ToEuler(rotation()); }

void Node::SetPosition(const glm::vec3& world) {
    const Node* p = parent();
    // Reverses the parent's transform: world (7, 0, 0) under an unrotated parent at (1, 0, 0) with
    // scale 2 is stored as (3, 0, 0).
    SetLocalPosition(p ? glm::vec3(p->worldToLocalMatrix() * glm::vec4(world, 1.0f)) : world);
}

void Node::SetRotation(const glm::quat& world) {
    const Node* p = parent();
    // Normalised so that rounding in the product does not build up over repeated calls.
    SetLocalRotation(p ? glm::normalize(glm::inverse(p->rotation()) * world) : world);
}

void Node::SetEulerAngles(const glm::vec3& degrees) { SetRotation(math::Euler(degrees)); }

glm::vec3 Node::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Node::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Node::up() const { return rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Node::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}
// Rotation only: position and scale are ignored, so a direction keeps its length.
glm::vec3 Node::TransformDirection(const glm::vec3& local) const { return rotation() * local; }
glm::vec3 Node::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}
glm::vec3 Node::InverseTransformDirection(const glm::vec3& world) const {
    return glm::inverse(rotation()) * world;
}

// Copies ---------------------------------------------------------------------------------------

void Node::CopyInto(Node& target) const {
    // The name is not copied here; callers pass it to the constructor of the target.
    target.tag_ = tag_;
    target.layer_ = layer_;
    target.activeSelf_ = activeSelf_;
    target.localPosition_ = localPosition_;
    target.localRotation_ = localRotation_;
    target.localScale_ = localScale_;
    target.TransformChanged();
    for (auto& c : components_) {
        auto typeName = c->TypeName();
        auto copy = ComponentRegistry::Instance().Create(typeName);
        if (!copy) {
            spdlog::error("copy of '{}': component type '{}' is not registered and was left out", name_,
                          typeName.empty() ? "(unnamed)" : std::string(typeName));
            continue;
        }
        // Fields travel through JSON, so a member that the component does not visit in Fields
        // keeps the value it has in a newly created component.
        JsonFieldWriter writer;
        c->Fields(writer);
        JsonFieldReader reader(writer.result());
        copy->Fields(reader);
        // Set directly rather than through Attach, so no hook runs while the copy is incomplete.
        copy->enabled_ = c->enabled_;
        copy->node_ = &target;
        target.components_.push_back(std::move(copy));
    }
    for (auto& ch : children_) {
        auto childCopy = std::unique_ptr<Node>(new Node(ch->name_));
        ch->CopyInto(*childCopy);
        target.AdoptChild(std::move(childCopy), -1);
    }
}

std::unique_ptr<Node> Node::CloneDetached() const {
    auto copy = std::unique_ptr<Node>(new Node(name_));
    CopyInto(*copy);
    // CopyInto sets only the nodes' own switches; this works out the effective state for the whole
    // copy, without hooks.
    copy->RefreshActivation(false);
    return copy;
}

Node* Node::Instantiate(Node* parent) const {
    auto copy = CloneDetached();
    if (parent) {
        // Under a template the copy becomes part of that template, and its hooks stay unrun.
        if (!parent->isLive()) {
            Node* raw = copy.get();
            parent->AdoptChild(std::move(copy), -1);
            raw->RefreshActivation(false);
            return raw;
        }
        return parent->scene_->Adopt(std::move(copy), parent);
    }
    // Goes to the open scene, whichever scene the source node belongs to.
    return Engine::Instance().scene().Adopt(std::move(copy));
}

}  // namespace engine
