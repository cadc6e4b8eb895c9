// Puts our Google Benchmark figures (JSON) next to the peer driver's and prints the ratios.
// usage: node report.mjs OURS.json PEER.json

import fs from 'node:fs';

const [oursFile, peerFile] = process.argv.slice(2);
const ours = JSON.parse(fs.readFileSync(oursFile, 'utf8'));
const peer = JSON.parse(fs.readFileSync(peerFile, 'utf8'));

const FEEDS = [
    ['r1', '1/s'],
    ['r10', '10/s'],
    ['r100', '100/s'],
    ['r1000', '1000/s'],
    ['episode', 'episode'],
];
const FEED_TEXT = {
    r1: '1 row/s, 60 s',
    r10: '10 rows/s, 60 s',
    r100: '100 rows/s, 60 s',
    r1000: '1000 rows/s, 60 s',
    episode: '5000 rows, 20 min',
};

const mine = { advance: {}, seek: {}, jump: {} };
for (const b of ours.benchmarks) {
    const m = /^(advance|seek|jump)\/([^/]+)\/lanes:(\d+)\/canvas:(\d+)/.exec(b.name);
    if (m) mine[m[1]][`${m[2]}/lanes:${m[3]}/canvas:${m[4]}`] = b;
}

const fmt = (ns) =>
    ns >= 1e6 ? `${(ns / 1e6).toFixed(2)} ms` : ns >= 1e3 ? `${(ns / 1e3).toFixed(2)} us` : `${ns.toFixed(1)} ns`;
const pad = (s, n) => String(s).padStart(n);
const geomean = (xs) => Math.exp(xs.reduce((a, x) => a + Math.log(x), 0) / xs.length);

console.log(`danmaku: our DanmakuTimeline::advance next to ${peer.engine} (its engine loop under node, empty`);
console.log('render hooks), same stage width and lane band, 60 fps clock; per-frame cost timed in runs');
console.log('of 16 frames. The peer never drops a comment, ours keeps to its lanes and drops what cannot');
console.log('enter in time, so the peer runs twice: over the whole feed, and over the comments our');
console.log('scheduler shows of it (equal load). Ratio = ours / peer at equal load, median ns per frame.');
console.log('');
console.log(
    'feed               lanes canvas | ours median  shown  /shown | peer whole  shown  /shown | peer equal  shown |  ratio'
);
const perFeed = {};
const perShown = {};
for (const [key] of FEEDS) {
    const ratios = [];
    const shownRatios = [];
    for (const lanes of [2, 4, 8]) {
        for (const canvas of [1280, 1920]) {
            const id = `${key}/lanes:${lanes}/canvas:${canvas}`;
            const a = mine.advance[id];
            const p = peer.advance[id];
            const e = peer.equal[id];
            if (!a || !p || !e) continue;
            const ratio = a.median_ns / e.median_ns;
            ratios.push(ratio);
            const ourPer = a.on_screen > 0 ? a.median_ns / a.on_screen : NaN;
            const peerPer = p.on_screen > 0 ? p.median_ns / p.on_screen : NaN;
            if (Number.isFinite(ourPer) && Number.isFinite(peerPer)) shownRatios.push(ourPer / peerPer);
            console.log(
                `${FEED_TEXT[key].padEnd(18)} ${pad(lanes, 5)} ${pad(canvas, 6)} |` +
                    ` ${pad(fmt(a.median_ns), 11)} ${pad(a.on_screen.toFixed(1), 6)} ${pad(fmt(ourPer), 7)} |` +
                    ` ${pad(fmt(p.median_ns), 10)} ${pad(p.on_screen.toFixed(1), 6)} ${pad(fmt(peerPer), 7)} |` +
                    ` ${pad(fmt(e.median_ns), 10)} ${pad(e.on_screen.toFixed(1), 6)} |` +
                    ` ${pad(ratio.toFixed(3), 6)}`
            );
        }
    }
    perFeed[key] = ratios.length ? geomean(ratios) : NaN;
    perShown[key] = shownRatios.length ? geomean(shownRatios) : NaN;
}
const allocations = Math.max(...Object.values(mine.advance).map((b) => b.allocs_per_frame ?? NaN));
console.log('');
console.log(`ours, heap allocations per frame once its lists have grown (all feeds): at most ${allocations}`);
console.log('("shown": comments on screen per frame on average; "/shown": ns per frame per comment on');
console.log(' screen, the whole feed on both sides.)');
console.log('per comment on screen, ours/peer over the whole feeds (geometric mean over lanes x canvas):');
console.log(FEEDS.map(([key, label]) => `${label} ${perShown[key].toFixed(3)}`).join(', '));
console.log('');
console.log('jumps, 4 lanes, 1920 px, whole feeds: ours through reset + first frame (how the player');
console.log('handles a jump), ours through the frame that notices the seek itself (12 s look-back, 55 %');
console.log('admission), peer through its seek handler + first frame (it shows nothing from before the');
console.log('new point)');
console.log('feed               | ours reset+frame  ours seek frame | peer seek+frame | ratio reset ratio seek');
const seekLine = [];
for (const [key, label] of FEEDS) {
    const id = `${key}/lanes:4/canvas:1920`;
    const j = mine.jump[id];
    const s = mine.seek[id];
    const p = peer.seek[id];
    if (!j || !s || !p) continue;
    console.log(
        `${FEED_TEXT[key].padEnd(18)} | ${pad(fmt(j.median_ns), 16)} ${pad(fmt(s.median_ns), 16)} |` +
            ` ${pad(fmt(p.median_ns), 15)} | ${pad((j.median_ns / p.median_ns).toFixed(3), 11)}` +
            ` ${pad((s.median_ns / p.median_ns).toFixed(3), 10)}`
    );
    seekLine.push(
        `${label} ours ${fmt(j.median_ns)} / ${fmt(s.median_ns)} peer ${fmt(p.median_ns)}` +
            ` ratio ${(j.median_ns / p.median_ns).toFixed(2)} / ${(s.median_ns / p.median_ns).toFixed(2)}`
    );
}
console.log('');
console.log(
    'per seek (median, 4 lanes, 1920 px; ours reset + frame / the frame that notices the seek, peer seek + frame): ' +
        seekLine.join(', ')
);
console.log('danmaku: per frame at equal load, ours/peer (geometric mean over lanes 2/4/8 x canvas 1280/1920; target <= 0.3): '
    + FEEDS.map(([key, label]) => `${label} ratio ${perFeed[key].toFixed(3)}`).join(', '));
