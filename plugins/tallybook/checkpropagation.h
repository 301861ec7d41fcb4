#pragma once

// A click on a check box of a tree: the item and all its descendants take the new state; a parent
// is checked with its child, and unchecked only when none of the child's siblings stays checked.
// Tree offers Child, Next, Prev, Parent (null at the ends), GetCheck and SetCheck of its items.
template <class Tree, class Item>
void SetCheckBelow(Tree& tree, Item item, bool checked)
{
    for (Item child = tree.Child(item); child; child = tree.Next(child)) {
        tree.SetCheck(child, checked);
        SetCheckBelow(tree, child, checked);
    }
}

template <class Tree, class Item>
void PropagateCheck(Tree& tree, Item item, bool checked)
{
    tree.SetCheck(item, checked);
    SetCheckBelow(tree, item, checked);
    Item parent = tree.Parent(item);
    if (!parent)
        return;
    if (checked) {
        tree.SetCheck(parent, true);
        return;
    }
    for (Item sibling = tree.Next(item); sibling; sibling = tree.Next(sibling))
        if (tree.GetCheck(sibling))
            return;
    for (Item sibling = tree.Prev(item); sibling; sibling = tree.Prev(sibling))
        if (tree.GetCheck(sibling))
            return;
    tree.SetCheck(parent, false);
}
