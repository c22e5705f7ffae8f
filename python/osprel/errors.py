"""Exceptions raised by the osprel module."""


class OsprelError(RuntimeError):
    """A call into the OsprelKTR library failed.

    The message is the library's own text (what PV_GetLastError said) when
    the library gave one, so it can be matched against the C interface's
    documented messages.
    """


class EngineConflict(OsprelError):
    """The process's one engine is already loaded with other models.

    OsprelKTR keeps a single engine per process and loads its models once;
    a second set of models needs another process (see map_pictures).
    """
