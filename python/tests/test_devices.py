"""Devices through the binding, over the substitute managers. The engine reads the managers'
devices once per load, so each case runs in an interpreter of its own, with its own managers
and configuration; the tool lists the same configuration for comparison."""

import json
import os
import shutil
import subprocess
import sys
import textwrap

import pytest

MANAGERS = ("KORVA32.so", "zorman32.so", "q5530man.so")


@pytest.fixture
def devices_env(tmp_path):
    """Returns configure(managers, **configs) -> an environment with only those managers on
    TARVO_MANAGER_PATH and the given configuration texts (TARVO_KORVA_CONFIG=...)."""

    def configure(managers, **configs):
        where = tmp_path / "managers"
        where.mkdir(exist_ok=True)
        for name in managers:
            shutil.copy(os.path.join(os.environ["TARVO_MANAGER_BUILD_DIR"], name), where / name)
        env = dict(os.environ, TARVO_MANAGER_PATH=str(where))
        for var, text in configs.items():
            conf = tmp_path / f"{var}.conf"
            conf.write_text(textwrap.dedent(text))
            env[var] = str(conf)
        return env

    return configure


def run_python(env, code):
    """Runs `code` in a fresh interpreter; it prints one JSON document, which is returned."""
    out = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=env,
                         capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    return json.loads(out.stdout)


KORVA = """\
    device
    name Korva One
    rom K1RM 0x10002
    engine KEngine
    memory 524288
    ver-pair 3 1
    device
    name Zed Two
    serving zorman32.dll ZORManager
    rom ZROM 0x20000
"""
ZOR = """\
    device
    name Zed Two
    engine ZedEng
    memory 1024
    version-a 0x10005
"""


def test_devices_are_those_the_tool_lists(devices_env):
    env = devices_env(MANAGERS, TARVO_KORVA_CONFIG=KORVA, TARVO_ZOR_CONFIG=ZOR)
    mine = run_python(env, """
        import json, tarvo
        print(json.dumps([d._asdict() for d in tarvo.devices()]))
    """)
    listed = subprocess.run([os.environ["TARVO_TOOL"], "devices", "--json"], env=env,
                            capture_output=True, check=True)
    theirs = json.loads(listed.stdout)["devices"]
    version = lambda v: ".".join(map(str, v))  # noqa: E731
    assert [(d["number"], d["name"], d["rom_name"], version(d["rom_version"]), d["sound_engine"],
             d["memory_bytes"], d["attr"], version(d["version_a"]), version(d["version_b"]))
            for d in mine] == \
        [(d["number"], d["name"], d["romName"], d["romVersion"], d["soundEngine"],
          d["memoryBytes"], d["attr"], d["versionA"], d["versionB"]) for d in theirs]
    assert [d["name"] for d in mine] == ["Korva One", "Zed Two"]


def test_binding_downloading_and_the_errors(devices_env, small_bank, tmp_path):
    # KORVA32 is always on the path: a manager installed on the machine is never reached
    log = tmp_path / "calls.log"
    env = devices_env(MANAGERS, TARVO_KORVA_CONFIG=KORVA + f"    log {log}\n",
                      TARVO_ZOR_CONFIG=ZOR)
    result = run_python(env, f"""
        import json, tarvo
        out = {{"count": tarvo.device_count()}}
        def code_of(call):
            try:
                call()
            except tarvo.TarvoError as e:
                return [e.code, e.name]
            except ValueError:
                return "ValueError"
        with tarvo.open({str(small_bank)!r}) as bank:
            with tarvo.bind_device(0) as dev:
                out["current"] = tarvo.current_device()
                out["rom"] = code_of(lambda: dev.rom)  # a KORVA binding has no ROM query
                out["again"] = code_of(lambda: tarvo.bind_device(1))
                bank.presets[0, 0].download()
                bank.instruments["Strings"].download()
                bank.download(bank.instruments["Piano"].splits[1:])
                bank.presets[128, 5].layers[1].download()
                out["empty"] = code_of(lambda: bank.download([]))
                out["mixed"] = code_of(lambda: bank.download(
                    [bank.presets[0, 0].layers[1], bank.instruments["Piano"].splits[1]]))
                bank.clear_device()
            out["unbound"] = code_of(lambda: bank.presets[0, 0].download())
            out["end"] = code_of(lambda: tarvo.BoundDevice(0).end())
            out["no_device"] = code_of(lambda: tarvo.device_info(7))
        print(json.dumps(out))
    """)
    assert result["count"] == 2
    assert result["current"] == 0
    assert result["rom"] == [1, "SF_ERR_FAILED"]
    assert result["again"] == [651, "SF_ERR_DRV_STARTED"]
    assert result["empty"] == [300, "SF_ERR_LAYER_NOT_FOUND"]
    assert result["mixed"] == "ValueError"  # refused by the binding before any call
    assert result["unbound"] == [652, "SF_ERR_DRV_NOTSTARTED"]
    assert result["end"] == [652, "SF_ERR_DRV_NOTSTARTED"]
    assert result["no_device"] == [1, "SF_ERR_FAILED"]
    calls = log.read_text()
    assert calls.count("loadSample") >= 2, calls  # Piano C4 and the strings pair


def test_audition(devices_env, small_bank, tmp_path):
    log = tmp_path / "calls.log"
    env = devices_env(MANAGERS, TARVO_KORVA_CONFIG=KORVA + f"    log {log}\n",
                      TARVO_ZOR_CONFIG=ZOR)
    env.pop("TARVO_SOUND", None)  # silent devices
    result = run_python(env, f"""
        import json, tarvo
        out = {{}}
        def code_of(call):
            try:
                call()
            except tarvo.TarvoError as e:
                return [e.code, e.name]
            except ValueError:
                return "ValueError"
        with tarvo.open({str(small_bank)!r}) as bank:
            piano = bank.samples["Piano C4"]
            out["unbound"] = code_of(lambda: tarvo.BoundDevice(0).note_on(60))
            with tarvo.bind_device(0) as dev:
                bank.presets[0, 0].download()
                dev.note_on(60, 100)
                dev.controller(7, 90)
                dev.pitch_bend(8192 + 1000)
                dev.channel_pressure(40)
                dev.note_off(60)
                with piano.play(loop=(10, 90), pitch_offset=-1200) as sounding:
                    out["playing"] = sounding.playing
                out["stopped"] = not sounding.playing
                sounding.stop()  # a second stop does nothing
                out["note"] = code_of(lambda: dev.note_on(128))
                out["value"] = code_of(lambda: dev.controller(7, 200))
                out["bend"] = code_of(lambda: dev.pitch_bend(16384))
                out["short_loop"] = code_of(lambda: piano.play(loop=(10, 20)))
            out["after"] = code_of(lambda: dev.note_off(60))
        print(json.dumps(out))
    """)
    assert result == {"unbound": [652, "SF_ERR_DRV_NOTSTARTED"], "playing": True, "stopped": True,
                      "note": [665, result["note"][1]], "value": [668, result["value"][1]],
                      "bend": "ValueError", "short_loop": [608, result["short_loop"][1]],
                      "after": [652, "SF_ERR_DRV_NOTSTARTED"]}
    assert all(name.startswith("SF_ERR_") for name in
               (result["note"][1], result["value"][1], result["short_loop"][1]))
    calls = log.read_text()
    assert "loadSample" in calls, calls
    # the messages as they go on the wire: note on, controller 7, pitch bend 9192 (low 7 bits
    # 0x68, high 0x47), channel pressure, note off (a note on with velocity 0)
    sent = [line.split(",")[1].split(")")[0] for line in calls.splitlines()
            if "midiShortMsg" in line]
    assert sent[2:7] == ["0x643C90", "0x5A07B0", "0x4768E0", "0x28D0", "0x3C90"], calls
