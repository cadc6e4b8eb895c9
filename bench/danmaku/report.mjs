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
console.log('render hooks), same feeds, 60 fps clock, same stage width and lane band; per-frame cost');
console.log('timed in runs of 16 frames. Ratio = ours / peer of the median ns per frame.');
console.log('');
console.log(
    'feed               lanes canvas | ours median     p99  shown | peer median     p99  shown |  ratio p99-ratio'
);
const perFeed = {};
for (const [key] of FEEDS) {
    const ratios = [];
    for (const lanes of [2, 4, 8]) {
        for (const canvas of [1280, 1920]) {
            const id = `${key}/lanes:${lanes}/canvas:${canvas}`;
            const a = mine.advance[id];
            const p = peer.advance[id];
            if (!a || !p) continue;
            const ratio = a.median_ns / p.median_ns;
            ratios.push(ratio);
            console.log(
                `${FEED_TEXT[key].padEnd(18)} ${pad(lanes, 5)} ${pad(canvas, 6)} |` +
                    ` ${pad(fmt(a.median_ns), 11)} ${pad(fmt(a.p99_ns), 7)} ${pad(a.on_screen.toFixed(1), 6)} |` +
                    ` ${pad(fmt(p.median_ns), 11)} ${pad(fmt(p.p99_ns), 7)} ${pad(p.on_screen.toFixed(1), 6)} |` +
                    ` ${pad(ratio.toFixed(3), 6)} ${pad((a.p99_ns / p.p99_ns).toFixed(3), 9)}`
            );
        }
    }
    perFeed[key] = ratios.length ? geomean(ratios) : NaN;
}
const allocations = Math.max(...Object.values(mine.advance).map((b) => b.allocs_per_frame ?? NaN));
console.log('');
console.log(`ours, heap allocations per frame once its lists have grown (all feeds): at most ${allocations}`);
console.log('("shown": comments on screen per frame on average; the peer never drops a comment and');
console.log(' wraps them over its lanes, ours keeps to its lanes and drops what cannot enter in time.)');
console.log('');
console.log('jumps, 4 lanes, 1920 px: ours through reset + first frame (how the player handles a jump),');
console.log('ours through the frame that notices the seek itself (12 s look-back, 55 % admission),');
console.log("peer through its seek handler + first frame (it shows nothing from before the new point)");
console.log('feed               | ours reset+frame  ours seek frame | peer seek+frame | ratio reset ratio seek');
for (const [key] of FEEDS) {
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
}
console.log('');
console.log('per frame, ours/peer (geometric mean over lanes 2/4/8 x canvas 1280/1920; target <= 0.3):');
console.log(FEEDS.map(([key, label]) => `${label} ratio ${perFeed[key].toFixed(3)}`).join(', '));
