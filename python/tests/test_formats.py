"""tarvo.convert: SoundFont 2 to 3 and back through tarvokit, as `tarvo convert` does."""

import pytest

import tarvo


def test_a_bank_goes_to_soundfont3_and_back_with_its_records(small_bank, tmp_path):
    calls = []
    sf3 = tarvo.convert(small_bank, tmp_path / "small.sf3", quality=4,
                        progress=lambda done, total: calls.append((done, total)))
    assert tarvo.soundfont_version(sf3) == (3, 1)
    assert calls and calls[-1][0] == calls[-1][1] and [c[0] for c in calls] == sorted(c[0] for c in calls)
    back = tarvo.convert(sf3, tmp_path / "back.sf2")
    assert tarvo.soundfont_version(back) == (2, 1)
    with tarvo.open(small_bank) as a, tarvo.open(back) as b:
        assert [p.name for p in a.presets] == [p.name for p in b.presets]
        assert [(s.name, s.end - s.start, s.loop_end - s.loop_start) for s in a.samples] == \
               [(s.name, s.end - s.start, s.loop_end - s.loop_start) for s in b.samples]
    assert sorted(p.name for p in tmp_path.iterdir() if p.name.startswith(".")) == []


@pytest.mark.parametrize("target, kwargs, says", [
    ("out.wav", {}, "extension"),
    ("again.sf2", {}, "SoundFont 2 bank already"),
    ("out.sf3", {"quality": 11}, "quality"),
])
def test_what_it_cannot_do_is_a_value_error(small_bank, tmp_path, target, kwargs, says):
    with pytest.raises(ValueError, match=says):
        tarvo.convert(small_bank, tmp_path / target, **kwargs)


def test_a_broken_soundfont3_bank_names_the_sample_and_leaves_the_target(small_bank, tmp_path):
    sf3 = tarvo.convert(small_bank, tmp_path / "small.sf3")
    data = bytearray(open(sf3, "rb").read())
    first_stream = data.index(b"OggS")
    data[first_stream] = ord("X")
    open(sf3, "wb").write(bytes(data))
    target = tmp_path / "keep.sf2"
    target.write_bytes(b"mine")
    with pytest.raises(tarvo.TarvoError) as caught:
        tarvo.convert(sf3, target)
    assert caught.value.name == "TK_ERR_FORMAT"
    assert "sample #1" in str(caught.value)
    assert target.read_bytes() == b"mine"
    assert [p.name for p in tmp_path.iterdir() if p.name.startswith(".")] == []
