"""The table of codelet families: every module in families/ that declares a
FAMILY record (contract.Family), by name. Adding a family is adding its
module; nothing else names it.

A family's module carries the family's name, so one family is found by
importing its module alone: the build runs the generator once per unit, and
importing every family (some build their tables at import) cost more than
most units take to write."""
import importlib
import os

_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "families")
_ALL = None


def _module_names():
    return sorted(file[:-3] for file in os.listdir(_DIR) if file.endswith(".py"))


def all_families():
    """Every family, by name (listing, and the error of an unknown name)."""
    global _ALL
    if _ALL is None:
        _ALL = {}
        for name in _module_names():
            family = getattr(importlib.import_module(name), "FAMILY", None)
            if family is not None:
                _ALL[family.name] = family
    return _ALL


def family(name):
    """The family called name, or None."""
    if name in _module_names():
        found = getattr(importlib.import_module(name), "FAMILY", None)
        if found is not None and found.name == name:
            return found
    return all_families().get(name)
