"""The table of codelet families: every module in families/ that declares a
FAMILY record (contract.Family), by name. Adding a family is adding its
module; nothing else names it."""
import importlib
import os

_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "families")


def _load():
    families = {}
    for file in sorted(os.listdir(_DIR)):
        if not file.endswith(".py"):
            continue
        module = importlib.import_module(file[:-3])
        family = getattr(module, "FAMILY", None)
        if family is not None:
            families[family.name] = family
    return families


FAMILIES = _load()
