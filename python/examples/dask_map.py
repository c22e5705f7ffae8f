"""Analyses picture files on a Dask cluster with the osprel module.

    /usr/bin/python3 python/examples/dask_map.py --models build/models PICTURE...
    /usr/bin/python3 python/examples/dask_map.py --scheduler tcp://HOST:8786 --models DIR PICTURE...

Prints one JSON object per picture, in the order given (osprel's
PictureResult as a dictionary). Without --scheduler it starts a local
cluster of --workers processes (one thread each) listening on the loopback
interface only, with the dashboard on a free port.

The library holds one engine per process, so each worker process loads it
once: the worker plugin below loads the models when the worker starts (a
folder that does not load fails the registration at once), and
osprel.analyse_path, mapped over the paths, then finds them loaded. The
models folder and the pictures must be readable at the same paths on every
worker. Needs Debian's python3-distributed and python3-opencv.
"""

import argparse
import contextlib
import dataclasses
import json
import os
import sys

from distributed import Client, LocalCluster, WorkerPlugin, wait

import osprel


class LoadOsprel(WorkerPlugin):
    """Loads the library and its models in each worker process as it starts."""

    name = "osprel"

    def __init__(self, models_dir, fine_detail):
        self.models_dir = models_dir
        self.fine_detail = fine_detail

    def setup(self, worker):
        osprel.Engine(self.models_dir, self.fine_detail)


def analyse_on_cluster(client, paths, models_dir, fine_detail=False, timeout=None):
    """One osprel.PictureResult per path, in the order given; raises
    TimeoutError when they take longer than `timeout` seconds."""
    client.register_worker_plugin(LoadOsprel(models_dir, fine_detail))
    futures = client.map(osprel.analyse_path, paths, models_dir=models_dir, fine_detail=fine_detail)
    wait(futures, timeout=timeout)
    return client.gather(futures)


def local_cluster(workers):
    return LocalCluster(n_workers=workers, processes=True, threads_per_worker=1, host="127.0.0.1",
                        dashboard_address="127.0.0.1:0")


def main(argv):
    parser = argparse.ArgumentParser(description="Analyse pictures with osprel on a Dask cluster.")
    parser.add_argument("--models", help="models folder (default: OSPREL_MODELS, then the build tree's)")
    parser.add_argument("--fine-detail", action="store_true", help="load KTR.data: annotations and head check")
    parser.add_argument("--scheduler", help="address of a running scheduler (default: start a local cluster)")
    parser.add_argument("--workers", type=int, default=2, help="worker processes of the local cluster")
    parser.add_argument("--timeout", type=float, default=60,
                        help="seconds to wait for the cluster, and for each picture's share of the work")
    parser.add_argument("pictures", nargs="+")
    options = parser.parse_args(argv)
    models_dir = osprel.engine.resolve_models_dir(options.models)
    paths = [os.path.abspath(path) for path in options.pictures]
    cluster = contextlib.nullcontext(options.scheduler) if options.scheduler else local_cluster(options.workers)
    try:
        with cluster as address, Client(address, timeout=options.timeout) as client:
            results = analyse_on_cluster(client, paths, models_dir, options.fine_detail,
                                         options.timeout * len(paths))
    except osprel.OsprelError as error:
        print("dask_map: %s" % error, file=sys.stderr)
        return 2
    for result in results:
        print(json.dumps(dataclasses.asdict(result)))
    return 0 if all(result.found for result in results) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
