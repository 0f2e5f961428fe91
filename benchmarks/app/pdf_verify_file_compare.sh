#!/usr/bin/env bash
# Times app_pdf_verify_file_bench beside `sha256sum` and `openssl dgst -sha256` on one file, the
# three in turn in every round so that all of them see the same load on a shared machine, and
# prints each round, the three medians and the throughput ratios ours/sha256sum and
# ours/openssl (above 1: ours is faster).
#
#   pdf_verify_file_compare.sh BENCH_BINARY FILE [ROUNDS]
set -euo pipefail

if [[ $# -lt 2 ]]; then
    echo "usage: $0 BENCH_BINARY FILE [ROUNDS]" >&2
    exit 2
fi
bench=$1
file=$2
rounds=${3:-9}

size=$(stat -c %s "$file")
digest=$(sha256sum "$file" | cut -d' ' -f1)
# Every side reads the file from the page cache, as the service does right after a download.
cat "$file" >/dev/null

seconds() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

for ((round = 1; round <= rounds; round++)); do
    ours=$(seconds "$bench" "$file" "$digest" "$size")
    sha=$(seconds sha256sum "$file")
    ssl=$(seconds openssl dgst -sha256 "$file")
    echo "$ours $sha $ssl"
done | awk -v mb="$(awk -v s="$size" 'BEGIN { print s / 1e6 }')" '
    function median(values, n,    i, j, t) {
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && values[j - 1] > values[j]; j--) {
                t = values[j]; values[j] = values[j - 1]; values[j - 1] = t
            }
        return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
    }
    {
        n++; ours[n] = $1 / 1e6; sha[n] = $2 / 1e6; ssl[n] = $3 / 1e6
        printf "round %d: ours %.3f s, sha256sum %.3f s, openssl %.3f s\n", n, ours[n], sha[n], ssl[n]
    }
    END {
        o = median(ours, n); s = median(sha, n); d = median(ssl, n)
        printf "%.0f MB; median ours %.3f s (%.0f MB/s), sha256sum %.3f s, openssl %.3f s; ", mb, o, mb / o, s, d
        printf "throughput ours/sha256sum %.2f, ours/openssl %.2f\n", s / o, d / o
    }'
